// Making, moving and deleting cords with the mouse on a shown canvas under the
// launcher's private X server, driven by the window peer's own mouse events so that
// presses reach box components and cord handles as a person's would: which inlet a
// pending cord offers, click-to-connect, shift-finishing, Escape, re-connecting
// selected cords by their handles, removing corners, inserting a box into a cord,
// and the undo steps each gesture leaves.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "gui_display.h"
#include "patcher/document/jpatcher_internal.h"
#include "patcher/view/components/patchline_handle_component.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patchline_component.h"
#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/inlet.h"
#include "ruv/internals.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchline.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/undomanager.h"
#include "test_atoms.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

constexpr int kShift = juce::ModifierKeys::shiftModifier;
constexpr int kCmd = juce::ModifierKeys::ctrlModifier;
constexpr int kAlt = juce::ModifierKeys::altModifier;
// The button flag is what tells a press, a drag and a release apart: send() passes it on each
// event, and a change from the event before is read as the button going down or up.
constexpr int kLeft = juce::ModifierKeys::leftButtonModifier;

// "io I O": an object with I inlets and O outlets, a name short enough that its box
// holds its text on one line.
struct Ports {
    object ob;
};
// Besides serving ports_new, this is the mark register_ports() looks at to see whether both test
// classes already exist.
ruvclass *g_ports = nullptr;

// Arguments that are absent count as 1. At least one inlet is kept, while zero outlets are
// allowed, so "io 3 1" gives three inlets and one outlet and "io 2 0" gives two inlets and none.
void *ports_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<Ports *>(object_alloc(g_ports));
    if (!x) return nullptr;
    const long ins = argc > 0 ? std::max<long>(1, atom_getlong(argv)) : 1;
    const long outs = argc > 1 ? std::max<long>(0, atom_getlong(argv + 1)) : 1;
    // Starts at 1 because the object has its first inlet without asking; for 3 inlets the loop
    // appends two.
    for (long k = 1; k < ins; ++k) inlet_append(&x->ob, x, nullptr, nullptr);
    for (long k = 0; k < outs; ++k) outlet_append(&x->ob, nullptr, nullptr);
    return x;
}

// "connwant": a box that wants clicks in an unlocked view, counting how often it
// was asked.
ruvclass *g_want = nullptr;
// Process-wide, so a test must set it to zero just before the clicks it wants to count.
long g_asked = 0;

// Answers yes wherever the click falls, so whether the box gets a click depends only on whether
// the canvas asks.
long want_wantsunlockedinteraction(jbox *, object *, double, double, long)
{
    ++g_asked;
    return 1;
}

void *want_new(symbol *, long argc, atom *argv)
{
    auto *b = static_cast<jbox *>(object_alloc(g_want));
    if (!b) return nullptr;
    // A failure here must release the object, since the caller receives only null and could not
    // free it.
    if (jbox_new(b, 0, argc, argv) != RUV_ERR_NONE) {
        object_free(b);
        return nullptr;
    }
    // Comes last, once jbox_new() has set the box up.
    jbox_ready(b);
    return b;
}

void want_free(jbox *b)
{
    jbox_free(b);
}

// Called from SetUp for each test, although classes last for the whole process. The two class
// initialisers run every time; the check on g_ports keeps "io" and "connwant" from being
// registered a second time.
void register_ports()
{
    jbogus_initclass();
    jnewobj_initclass();
    if (g_ports) return;
    // No free method is given, as Ports holds nothing beyond its object header.
    g_ports = class_new("io", reinterpret_cast<method>(ports_new), nullptr, sizeof(Ports), nullptr,
                        atomtype_gimme, 0);
    class_addmethod(g_ports, reinterpret_cast<method>(stdinletinfo), "inletinfo", atomtype_cant, 0);
    class_register(S("box"), g_ports);
    g_want = class_new("connwant", reinterpret_cast<method>(want_new), reinterpret_cast<method>(want_free),
                       sizeof(jbox), nullptr, atomtype_gimme, 0);
    // The flag goes on before the class is registered. want_new() hands its arguments straight to
    // jbox_new(), which reads the box's dictionary from them.
    g_want->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(g_want, 0);
    class_addmethod(g_want, reinterpret_cast<method>(want_wantsunlockedinteraction),
                    "wantsunlockedinteraction", atomtype_cant, 0);
    class_register(S("box"), g_want);
}

// A box of the document: its varname, place and ports.
struct BoxSpec {
    // Written out both as the box's id, which cords refer to, and as its varname, which box()
    // looks up, so one string finds the box from either side. It must be unique within a layout.
    const char *name;
    double x, y;
    // With the defaults, {"a", 200, 100} is an "io 1 1" box 60 wide. The height is not a choice:
    // document() writes 22 for every box.
    int inlets = 1, outlets = 1;
    double width = 60;
};

// Builds the patcher's JSON by joining text. {"b", 150, 200, 3} becomes a box with the text "io 3
// 1" at 150, 200, sized 60 by 22. Nothing is escaped, so names must hold no quotes or backslashes,
// and each entry of lines must already be a complete object, as cord() returns.
std::string document(const std::vector<BoxSpec> &boxes, const std::vector<std::string> &lines = {})
{
    std::string json = R"({"patcher": {"rect": [40, 50, 480, 400], "boxes": [)";
    for (size_t k = 0; k < boxes.size(); ++k) {
        const BoxSpec &b = boxes[k];
        json += std::string(k ? "," : "") + R"({"box": {"id": ")" + b.name + R"(", "varname": ")" + b.name +
                R"(", "ruvclass": "newobj", "text": "io )" + std::to_string(b.inlets) + " " +
                std::to_string(b.outlets) + R"(", "patching_rect": [)" + std::to_string(b.x) + ", " +
                std::to_string(b.y) + ", " + std::to_string(b.width) + ", 22]}}";
    }
    json += R"(], "lines": [)";
    for (size_t k = 0; k < lines.size(); ++k) json += (k ? "," : "") + lines[k];
    return json + "]}}";
}

// A cord of the document: {"patchline": {"source": [a, o], "destination": [b, i]}}.
std::string cord(const char *a, int o, const char *b, int i, const char *midpoints = nullptr)
{
    // Outlet and inlet numbers count from 0. The midpoints are a flat list of x, y pairs, "70,
    // 100, 250, 100" being two corners; with null the key is left out altogether.
    std::string s = std::string(R"({"patchline": {"source": [")") + a + "\", " + std::to_string(o) +
                    R"(], "destination": [")" + b + "\", " + std::to_string(i) + "]";
    if (midpoints) s += std::string(R"(, "midpoints": [)") + midpoints + "]";
    return s + "}}";
}

// Where the mouse goes: a port of a box, a box's middle, or a canvas point.
struct Where {
    // The kind decides which other fields count: Outlet and Inlet use box, index and the offset,
    // Body uses only box, and Point uses only x and y.
    enum Kind { Outlet, Inlet, Body, Point } kind;
    const char *box = nullptr;
    int index = 0;
    double x = 0, y = 0;  // a canvas point, or an offset from the port
};
Where outletOf(const char *box, int index = 0, double dx = 0, double dy = 0)
{
    return {Where::Outlet, box, index, dx, dy};
}
Where inletOf(const char *box, int index = 0, double dx = 0, double dy = 0)
{
    return {Where::Inlet, box, index, dx, dy};
}
Where at(double x, double y)
{
    return {Where::Point, nullptr, 0, x, y};
}

// Opens one patcher in a real window and turns places into mouse events. A Where becomes a canvas
// point in canvasPoint(), a position in the window in local(), and an event on the peer in send();
// drag(), click() and dragHandle() are sequences of such events. Tests call open() first, because
// the other helpers use the patcher, canvas and peer it finds.
class GuiCanvasConnect : public PatcherTest {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        register_ports();
        // Preferences outlive a test, so the old value is kept here for TearDown to put back.
        wiggle_ = preferences_getlong(S("wiggletime"));
        preferences_setlong(S("wiggletime"), 0);
    }
    // Returns void because the ASSERT macros leave the function with a plain return. May be called
    // more than once in a test if the earlier patcher has been freed first, since patcher_ is
    // simply overwritten.
    void open(const std::string &json)
    {
        dictionary *d = parse(json.c_str());
        ASSERT_NE(d, nullptr);
        atom a;
        atom_setobj(&a, d);
        patcher_ = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
        // The dictionary is this function's to release, and it goes before the check below so that
        // it is freed even when no patcher was made.
        object_free(d);
        ASSERT_NE(patcher_, nullptr);
        view_ = jpatcher_vis(patcher_);
        ASSERT_NE(view_, nullptr);
        // Cords are edited in an unlocked patcher; the test of locked views locks it again itself.
        jpatcher_set_locked(reinterpret_cast<object *>(patcher_), 0);
        object_method(view_, S("patchercomponent"), &canvas_);
        ASSERT_NE(canvas_, nullptr);
        // The window appears only as the message loop runs, and until then there is no peer to
        // send events to.
        ASSERT_TRUE(ruvtest::run_loop_until([this] { return canvas_->isShowing() && canvas_->getPeer(); }));
        peer_ = canvas_->getPeer();
        ruvtest::run_loop(50);
    }
    void TearDown() override
    {
        // JUCE keeps the modifiers in a global, so a key or button left down by one test would
        // still be down in the next.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        // Null when open() did not succeed or when the test has freed the patcher itself.
        if (patcher_) object_free(patcher_);
        ruvtest::run_loop(30);
        preferences_setlong(S("wiggletime"), wiggle_);
        PatcherTest::TearDown();
    }
    object *box(const char *name) { return jpatcher_getboxfromvarname(patcher_, S(name)); }
    jpatchercontroller *ctl()
    {
        return reinterpret_cast<jpatchercontroller *>(
            jpatcher_get_controller(reinterpret_cast<object *>(patcher_)));
    }
    // Tests compare this with a count taken before the gesture and do not rely on its absolute
    // value.
    long undos() { return undomanager_undocount(jpatchercontroller_getundomanager(ctl())); }
    std::string topUndo()
    {
        const char *name = jpatchercontroller_topundoname(ctl());
        // With nothing to undo the name may be null, which std::string cannot be built from.
        return name ? name : "";
    }
    // Port places are worked out from the box's current rectangle at each call, so they stay right
    // after a box has moved. The middle of a box at 200, 200 sized 60 by 40 is (230, 220).
    juce::Point<double> canvasPoint(const Where &w)
    {
        if (w.kind == Where::Point) return {w.x, w.y};
        object *b = box(w.box);
        rect r{}, p{};
        jbox_get_patching_rect(b, &r);
        if (w.kind == Where::Body) return {r.x + r.width / 2, r.y + r.height / 2};
        double extra = 0;
        // The port's rectangle is relative to the box, hence r is added below. The last argument
        // picks outlets over inlets, and extra is only there to receive a result.
        jbox_ioplacement(reinterpret_cast<jbox *>(b), view_, w.index, &p, &extra, w.kind == Where::Outlet);
        return {r.x + p.x + p.width / 2 + w.x, r.y + p.y + p.height / 2 + w.y};
    }
    juce::Point<float> local(juce::Point<double> c)
    {
        int x = 0, y = 0;
        // The way to the window leads through whole screen pixels, so fractions of a pixel in a
        // canvas point are lost.
        canvas_->canvasToScreen(c.x, c.y, x, y);
        return peer_->globalToLocal(juce::Point<float>(static_cast<float>(x), static_cast<float>(y)));
    }
    // One mouse event. The modifiers are set globally as well as passed along, so code that asks
    // JUCE for the current keys sees the same state as the event. The time goes up by one each
    // call, which keeps events in strict order.
    void send(juce::Point<double> c, int mods)
    {
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys(mods);
        peer_->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, local(c),
                                juce::ModifierKeys(mods), juce::MouseInputSource::defaultPressure, 0.0f,
                                ++time_);
    }
    void move(const Where &w, int mods = 0) { send(canvasPoint(w), mods); }
    void move(juce::Point<double> c) { send(c, 0); }
    // A press at the first place, drags through the others, a release at the last.
    void drag(std::vector<juce::Point<double>> path, int mods = 0)
    {
        // The pointer first arrives with no button down, so the canvas knows what lies under it
        // before the press. A path of nine points gives eleven events: this one, the press, eight
        // drags and the release.
        send(path.front(), mods);
        send(path.front(), mods | kLeft);
        for (size_t k = 1; k < path.size(); ++k) send(path[k], mods | kLeft);
        send(path.back(), mods);
    }
    // Splits the way into eight equal steps, since the canvas follows the motion and not just its
    // end. From (0, 0) to (80, 160) the pointer passes (10, 20), (20, 40) and so on.
    void drag(const Where &from, const Where &to, int mods = 0)
    {
        const juce::Point<double> a = canvasPoint(from), b = canvasPoint(to);
        std::vector<juce::Point<double>> path;
        for (int k = 0; k <= 8; ++k) path.push_back(a + (b - a) * (k / 8.0));
        drag(path, mods);
    }
    // A path of a single point leaves no drags: arrive, press and release, all at one place.
    void click(const Where &w, int mods = 0) { drag(std::vector<juce::Point<double>>{canvasPoint(w)}, mods); }
    // Animations of finished and abandoned cords run to their end.
    void settle()
    {
        advance(300);
        ruvtest::run_loop(20);
    }
    // Goes straight to the canvas's key handler, so keyboard focus plays no part. The result says
    // whether the canvas took the key.
    bool key(int code) { return canvas_->keyPressedFromContentComponent(juce::KeyPress(code)); }

    // "a:0>b:1" for every cord joining two boxes, sorted.
    std::set<std::string> cords()
    {
        // Being a set, it hides two cords between the same ports, and it skips cords with a loose
        // end. Checks that nothing is left behind therefore need lineCount() too, which counts
        // every cord.
        std::set<std::string> out;
        for (object *l = jpatcher_get_firstline(reinterpret_cast<object *>(patcher_)); l;
             l = jpatchline_get_nextline(l)) {
            object *a = jpatchline_get_box1(l), *b = jpatchline_get_box2(l);
            if (!a || !b) continue;
            out.insert(std::string(jbox_get_varname(a)->name) + ":" +
                       std::to_string(jpatchline_get_outletnum(l)) + ">" + jbox_get_varname(b)->name + ":" +
                       std::to_string(jpatchline_get_inletnum(l)));
        }
        return out;
    }
    long lineCount() { return jpatcher_getlinecount(patcher_); }
    object *findCord(const char *a, int o, const char *b, int i)
    {
        return jpatcher_findpatchline(patcher_, box(a), o, box(b), i);
    }
    void selectCords(std::vector<object *> lines)
    {
        // Replaces the selection; an empty list deselects all cords.
        std::vector<atom> a(lines.size());
        for (size_t k = 0; k < lines.size(); ++k) atom_setobj(&a[k], lines[k]);
        canvas_->setSelectedLines(static_cast<long>(a.size()), a.data());
    }
    // Null when the cord has no component or no handle on that side, as for a cord that is not
    // selected. The handle belongs to the cord's component, so the pointer should be fetched just
    // before use and not kept across a change of selection.
    PatchlineHandleComponent *handleOf(object *line, bool outletSide)
    {
        PatchlineComponent *c = canvas_->lineComponentFromLine(line);
        if (!c) return nullptr;
        for (auto &h : c->getHandles())
            if (h->getIsOnOutletSide() == outletSide) return h.get();
        return nullptr;
    }
    // Drags a cord's handle to a place, with the moves a hand makes before pressing.
    void dragHandle(PatchlineHandleComponent *h, const Where &to, int mods = 0)
    {
        ASSERT_NE(h, nullptr);
        const juce::Point<float> c = h->getCentre();
        const juce::Point<double> from(c.x, c.y);
        // Comes in from 6 units below the handle's centre, so the pointer moves onto the handle
        // instead of first appearing there.
        send(from + juce::Point<double>(0, 6), mods);
        send(from, mods);
        // Without this check a missed handle would start some other gesture, and the test would
        // fail later with a misleading result.
        ASSERT_EQ(canvas_->getActivePatchlineHandleComponent(), h) << "the mouse is over the handle";
        const juce::Point<double> b = canvasPoint(to);
        std::vector<juce::Point<double>> path;
        for (int k = 0; k <= 8; ++k) path.push_back(from + (b - from) * (k / 8.0));
        drag(path, mods);
    }

    // The only one of these pointers that the fixture frees; view_, canvas_ and peer_ are borrowed
    // and valid only while the patcher is open.
    jpatcher *patcher_ = nullptr;
    object *view_ = nullptr;
    PatcherComponent *canvas_ = nullptr;
    juce::ComponentPeer *peer_ = nullptr;
    juce::int64 time_ = juce::Time::currentTimeMillis();
    long wiggle_ = 0;
};

}  // namespace

// Runs each gesture on a fresh patcher and checks the cords made, that none is left loose, and
// that exactly one undo step exists if a cord was made and none otherwise.
TEST_F(GuiCanvasConnect, ACordConnectsWhereTheGestureOffersAnInletAndNowhereElse)
{
    // A at the top with B (three inlets) and C below it.
    const std::vector<BoxSpec> basic = {{"a", 200, 100}, {"b", 150, 200, 3}, {"c", 290, 200}};
    struct Case {
        const char *what;
        std::vector<BoxSpec> layout;
        std::vector<Where> path;  // pressed at the first, released at the last
        bool click;               // press and release at each place instead of dragging
        std::set<std::string> expected;
    };
    // A path from a port to points 10 units apart on one height, for cases where the direction of
    // motion matters. From 110 to 220 it gives twelve points after the start.
    auto horizontal = [](Where from, double x0, double x1, double y) {
        std::vector<Where> p = {from};
        for (double x = x0; x <= x1; x += 10) p.push_back(at(x, y));
        return p;
    };
    // In the case of motion to the right the pointer ends at x 220: B's right edge is at 190, 30
    // behind it, and C's left edge at 290, 70 ahead, yet C must win. In the upward case the bottom
    // of "low" is at 260 + 22 = 282, so "up" with its top at 140 qualifies and "side" with its top
    // at 290 does not.
    const std::vector<Case> cases = {
        {"a drag from an outlet onto an inlet", basic, {outletOf("a"), inletOf("b", 1)}, false, {"a:0>b:1"}},
        {"a drag from an inlet onto an outlet", basic, {inletOf("c"), outletOf("a")}, false, {"a:0>c:0"}},
        {"released short of the inlet, the nearest one takes it",
         basic,
         {outletOf("a"), inletOf("b", 2, 4, -30)},
         false,
         {"a:0>b:2"}},
        {"click on the outlet, click on the inlet", basic, {outletOf("a"), inletOf("c")}, true, {"a:0>c:0"}},
        {"click on the outlet, click on empty canvas", basic, {outletOf("a"), at(420, 380)}, true, {}},
        {"released on empty canvas far from any box", basic, {outletOf("a"), at(440, 30)}, false, {}},
        {"released over its own box", basic, {outletOf("a"), at(215, 110)}, false, {}},
        {"a cord cannot join a box to itself", basic, {outletOf("b"), inletOf("b")}, false, {}},
        // Moving right past B: B lies behind the mouse and C ahead, though B is nearer.
        {"the box behind the mouse's motion is not offered",
         {{"a", 200, 100}, {"b", 150, 200, 1, 1, 40}, {"c", 290, 200}},
         horizontal(outletOf("a"), 110, 220, 180),
         false,
         {"a:0>c:0"}},
        // Up and right from "low": "side" is nearer but its top is below low's bottom.
        {"upward, only boxes above the source's bottom",
         {{"low", 100, 260}, {"up", 100, 140}, {"side", 180, 290}},
         horizontal(outletOf("low"), 100, 170, 250),
         false,
         {"low:0>up:0"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        open(document(k.layout));
        const long before = undos();
        if (k.click) {
            for (const Where &w : k.path) click(w);
        } else if (k.path.size() == 2) {
            // Two places are joined by the evenly spaced drag; longer paths are followed exactly
            // as listed.
            drag(k.path.front(), k.path.back());
        } else {
            std::vector<juce::Point<double>> points;
            for (const Where &w : k.path) points.push_back(canvasPoint(w));
            drag(points);
        }
        // An abandoned cord is still animated after the release, so the counts are taken only once
        // that has ended.
        settle();
        EXPECT_EQ(cords(), k.expected);
        EXPECT_FALSE(canvas_->hasPendingLines());
        EXPECT_EQ(lineCount(), static_cast<long>(k.expected.size())) << "no loose cord is left";
        EXPECT_EQ(undos(), before + (k.expected.empty() ? 0 : 1));
        if (!k.expected.empty()) {
            EXPECT_EQ(topUndo(), "connect");
            // The layouts start without cords, so undoing the one step must leave none.
            jpatchercontroller_undo(ctl());
            EXPECT_TRUE(cords().empty());
        }
        object_free(patcher_);
        // Keeps TearDown from freeing the patcher a second time.
        patcher_ = nullptr;
    }
}

TEST_F(GuiCanvasConnect, ShiftFinishingKeepsAPendingCordInTheSameColourAndEscapeDropsIt)
{
    open(document({{"a", 100, 60}, {"b", 60, 200}, {"c", 200, 200}}));
    drag(outletOf("a"), inletOf("b"));
    ASSERT_EQ(cords(), std::set<std::string>{"a:0>b:0"});
    // A red cord shift-finished on C leaves a red one pending from the same outlet.
    const juce::Point<double> from = canvasPoint(outletOf("a")), to = canvasPoint(inletOf("c"));
    send(from, 0);
    send(from, kLeft);
    // Stops halfway with the button still down, so the cord is pending and can be coloured before
    // it is finished.
    send((from + to) / 2.0, kLeft);
    ASSERT_TRUE(canvas_->hasPendingLines());
    const jrgba red{1, 0, 0, 1};
    // Colours the pending cord itself, so that the cord which follows it can be shown to have
    // taken over its colour.
    jpatchline_setcolor(canvas_->getPendingLines().front().line, &red);
    // Shift has to be down at the release, as that is the moment the cord is finished and the next
    // one begins.
    send(to, kShift | kLeft);
    send(to, kShift);
    EXPECT_EQ(cords(), (std::set<std::string>{"a:0>b:0", "a:0>c:0"}));
    ASSERT_TRUE(canvas_->hasPendingLines());
    // Fetched again, because the cord coloured above is now the finished one to C.
    object *pending = canvas_->getPendingLines().front().line;
    EXPECT_EQ(jpatchline_get_box1(pending), box("a"));
    EXPECT_EQ(jpatchline_get_box2(pending), nullptr);
    jrgba colour{};
    jpatchline_get_color(pending, &colour);
    EXPECT_DOUBLE_EQ(colour.red, 1);
    EXPECT_DOUBLE_EQ(colour.green, 0);
    // It follows the mouse without a button, and a key other than Escape does nothing.
    move(at(300, 300));
    EXPECT_TRUE(key('x'));
    EXPECT_TRUE(canvas_->hasPendingLines());
    // Counted after the connection to C, so the comparison below covers Escape alone.
    const long steps = undos();
    EXPECT_TRUE(key(juce::KeyPress::escapeKey));
    EXPECT_FALSE(canvas_->hasPendingLines());
    // Checked without settle() on purpose: only the two finished cords may remain the moment
    // Escape returns.
    EXPECT_EQ(lineCount(), 2) << "dropped at once, with no retraction";
    EXPECT_EQ(undos(), steps);
}

TEST_F(GuiCanvasConnect, APendingCordWhoseBoxIsFreedIsAbandoned)
{
    open(document({{"a", 100, 60}, {"b", 100, 200}}));
    click(outletOf("a"));
    ASSERT_TRUE(canvas_->hasPendingLines()) << "a click leaves the cord pending";
    move(at(150, 150));
    // Frees the box while the canvas still has a cord hanging from it; the cord must be gone by
    // the next line, with no message loop run in between.
    object_free(box("a"));
    EXPECT_FALSE(canvas_->hasPendingLines());
    // Approaches B's inlet as if to connect, which must neither revive the cord nor touch the
    // freed box.
    move(at(103, 190));
    move(canvasPoint(inletOf("b")));
    settle();
    EXPECT_EQ(lineCount(), 0);
    EXPECT_FALSE(canvas_->hasPendingLines());
}

TEST_F(GuiCanvasConnect, ThreeCordsFromOneOutletMoveByOneHandleOntoConsecutiveInlets)
{
    open(document({{"a", 60, 40}, {"b", 60, 160, 3, 1, 100}, {"c", 260, 160, 4, 1, 140}, {"n", 260, 300, 2}},
                  {cord("a", 0, "b", 0), cord("a", 0, "b", 1), cord("a", 0, "b", 2)}));
    // All three are selected, so dragging the handle of one takes the others along, each keeping
    // its distance in inlets from the dragged one.
    selectCords({findCord("a", 0, "b", 0), findCord("a", 0, "b", 1), findCord("a", 0, "b", 2)});
    const long before = undos();
    // By the inlet end of the cord into inlet 0, dropped at inlet 1 of C: 1, 2, 3.
    dragHandle(handleOf(findCord("a", 0, "b", 0), false), inletOf("c", 1));
    settle();
    EXPECT_EQ(cords(), (std::set<std::string>{"a:0>c:1", "a:0>c:2", "a:0>c:3"}));
    EXPECT_EQ(undos(), before + 1);
    EXPECT_EQ(topUndo(), "movelines");
    EXPECT_EQ(canvas_->lineselectcount(), 3) << "the moved cords stay selected";
    // One undo brings back all three cords, as the move was recorded as a single step.
    jpatchercontroller_undo(ctl());
    EXPECT_EQ(cords(), (std::set<std::string>{"a:0>b:0", "a:0>b:1", "a:0>b:2"}));

    // N has two inlets: dropped at its inlet 0, the third cord would need inlet 2, so
    // nothing is offered and the cords go.
    selectCords({findCord("a", 0, "b", 0), findCord("a", 0, "b", 1), findCord("a", 0, "b", 2)});
    dragHandle(handleOf(findCord("a", 0, "b", 0), false), inletOf("n", 0));
    settle();
    EXPECT_TRUE(cords().empty());
    EXPECT_EQ(topUndo(), "removeline");
    jpatchercontroller_undo(ctl());
    EXPECT_EQ(cords().size(), 3u);

    // With alt the cords are duplicated and the old ones stay.
    selectCords({findCord("a", 0, "b", 0), findCord("a", 0, "b", 1), findCord("a", 0, "b", 2)});
    // Alt is held for the approach as well as the drag. Dropped at inlet 0, the copies take inlets
    // 0, 1 and 2 of C beside the three old cords.
    dragHandle(handleOf(findCord("a", 0, "b", 0), false), inletOf("c", 0), kAlt);
    settle();
    EXPECT_EQ(cords(),
              (std::set<std::string>{"a:0>b:0", "a:0>b:1", "a:0>b:2", "a:0>c:0", "a:0>c:1", "a:0>c:2"}));
    EXPECT_EQ(topUndo(), "dupconnection");
    jpatchercontroller_undo(ctl());
    EXPECT_EQ(cords().size(), 3u);
}

TEST_F(GuiCanvasConnect, ACordEndDroppedBackChangesNothingAndOnEmptyCanvasDeletesTheCord)
{
    open(document({{"a", 60, 40}, {"b", 60, 200}, {"c", 200, 200}}, {cord("a", 0, "b", 0)}));
    object *line = findCord("a", 0, "b", 0);
    const long before = undos();
    for (bool outletSide : {false, true}) {
        SCOPED_TRACE(outletSide ? "outlet end" : "inlet end");
        selectCords({findCord("a", 0, "b", 0)});
        // Dropped 3 units to the side of the port, so the end returns to its port by being near it
        // and not by landing exactly where it began. Cord and handle are looked up anew on each
        // pass.
        dragHandle(handleOf(findCord("a", 0, "b", 0), outletSide),
                   outletSide ? outletOf("a", 0, 3, 0) : inletOf("b", 0, 3, 0));
        settle();
        EXPECT_EQ(cords(), std::set<std::string>{"a:0>b:0"});
        EXPECT_EQ(undos(), before) << "no undo step";
    }
    (void)line;
    // The outlet end moved to C's outlet.
    selectCords({findCord("a", 0, "b", 0)});
    dragHandle(handleOf(findCord("a", 0, "b", 0), true), outletOf("c"));
    settle();
    EXPECT_EQ(cords(), std::set<std::string>{"c:0>b:0"});
    // Puts the cord back from A to B for the next part.
    jpatchercontroller_undo(ctl());
    // Dropped on empty canvas the cord is deleted, as one step.
    selectCords({findCord("a", 0, "b", 0)});
    dragHandle(handleOf(findCord("a", 0, "b", 0), false), at(400, 60));
    settle();
    EXPECT_TRUE(cords().empty());
    // Shows that the cord is gone and not merely detached at one end, which cords() alone could
    // not tell.
    EXPECT_EQ(lineCount(), 0);
    EXPECT_EQ(topUndo(), "removeline");
    jpatchercontroller_undo(ctl());
    EXPECT_EQ(cords(), std::set<std::string>{"a:0>b:0"});
}

TEST_F(GuiCanvasConnect, EscapeWhileReconnectingBringsTheOldCordBack)
{
    open(document({{"a", 60, 40}, {"b", 60, 200}, {"c", 200, 200}}, {cord("a", 0, "b", 0)}));
    const long before = undos();
    selectCords({findCord("a", 0, "b", 0)});
    PatchlineHandleComponent *h = handleOf(findCord("a", 0, "b", 0), false);
    ASSERT_NE(h, nullptr);
    const juce::Point<double> from(h->getCentre().x, h->getCentre().y);
    // The steps of dragHandle() written out, because that helper ends with a release and Escape
    // has to come while the button is down.
    send(from + juce::Point<double>(0, 6), 0);
    send(from, 0);
    send(from, kLeft);
    send(from + juce::Point<double>(40, 20), kLeft);
    send(from + juce::Point<double>(80, 40), kLeft);
    ASSERT_TRUE(canvas_->hasPendingLines());
    EXPECT_TRUE(cords().empty()) << "the old cord is lifted while its end is dragged";
    EXPECT_TRUE(key(juce::KeyPress::escapeKey));
    // The button goes up only after Escape, and this late release must not connect or delete
    // anything.
    send(from + juce::Point<double>(80, 40), 0);
    ruvtest::run_loop(100);
    EXPECT_EQ(cords(), std::set<std::string>{"a:0>b:0"});
    EXPECT_EQ(undos(), before);
}

TEST_F(GuiCanvasConnect, CtrlClickOnASegmentRemovesTheCornerBeforeItAndPlainDragsMoveIt)
{
    // Four corners make five segments counted from 0: segment 1 is the upper horizontal one,
    // segment 2 the vertical one on the right, segment 3 the lower horizontal one.
    open(document({{"a", 60, 40}, {"b", 60, 300}},
                  {cord("a", 0, "b", 0, "70, 100, 250, 100, 250, 200, 70, 200")}));
    object *line = findCord("a", 0, "b", 0);
    ASSERT_EQ(jpatchline_get_nummidpoints(line), 4);
    // Segment 2 runs down from (250, 100) to (250, 200).
    const long before = undos();
    click(at(250, 150), kCmd);
    EXPECT_EQ(jpatchline_get_nummidpoints(line), 3);
    long ac = 0;
    // A null pointer with a zero count asks the getter to allocate the atoms, which the test then
    // frees with sysmem_freeptr().
    atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(line, S("midpoints"), &ac, &av), RUV_ERR_NONE);
    // Three corners are left, (70, 100), (250, 200) and (70, 200), as six numbers. Atoms 2 and 3
    // are thus the corner that used to be third.
    ASSERT_EQ(ac, 6);
    EXPECT_DOUBLE_EQ(atom_getfloat(av + 2), 250);
    EXPECT_DOUBLE_EQ(atom_getfloat(av + 3), 200) << "the second corner went";
    sysmem_freeptr(av);
    EXPECT_EQ(undos(), before + 1);
    jpatchercontroller_undo(ctl());
    line = findCord("a", 0, "b", 0);
    ASSERT_EQ(jpatchline_get_nummidpoints(line), 4);
    // A plain drag on the middle segment moves it, as one step.
    drag({{250, 150}, {260, 150}, {280, 150}});
    line = findCord("a", 0, "b", 0);
    ASSERT_NE(line, nullptr);
    // Cleared again so that the getter allocates anew and is not handed the block freed above.
    ac = 0;
    av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(line, S("midpoints"), &ac, &av), RUV_ERR_NONE);
    ASSERT_EQ(ac, 8);
    EXPECT_DOUBLE_EQ(atom_getfloat(av + 2), 280);
    EXPECT_DOUBLE_EQ(atom_getfloat(av + 4), 280);
    sysmem_freeptr(av);
    EXPECT_EQ(topUndo(), "movesegment");
    EXPECT_EQ(canvas_->lineselectcount(), 1) << "the clicked cord is selected";
}

TEST_F(GuiCanvasConnect, ShiftDraggingAnUnconnectedBoxOntoACordInsertsIt)
{
    open(document({{"a", 60, 40}, {"b", 60, 300}, {"x", 300, 60}, {"y", 300, 160}},
                  {cord("a", 0, "b", 0), cord("y", 0, "b", 0)}));
    // Y has a cord: moved onto A's cord with shift it stays as it is.
    rect r{};
    jbox_get_patching_rect(box("y"), &r);
    const juce::Point<double> y0(r.x + 30, r.y + 11);
    // Held at its middle (330, 171) and dropped at (90, 170), Y would have its corner at (60, 159)
    // and its inlet on A's cord, just where an unconnected box would be inserted. Only its
    // existing cord rules it out.
    drag({y0, y0 + juce::Point<double>(-100, 0), juce::Point<double>(90, 170)}, kShift);
    ruvtest::run_loop(100);
    EXPECT_EQ(cords(), (std::set<std::string>{"a:0>b:0", "y:0>b:0"}));
    // X, unconnected and selected alone, goes in between A and B; its inlet 0 lands
    // on the cord.
    canvas_->deselectAll();
    jbox_get_patching_rect(box("x"), &r);
    const juce::Point<double> x0(r.x + 30, r.y + 11);
    // Inlet 0 lies 3 units in from the box's left edge. With X at (300, 60) dx is 63 - 303 = -240
    // and dy is 90, which brings the box to (60, 150) and its inlet to x 63, in line with A's
    // outlet.
    const double dx = 63 - (r.x + 3), dy = 150 - r.y;
    drag({x0, x0 + juce::Point<double>(-20, 20), x0 + juce::Point<double>(dx, dy)}, kShift);
    ruvtest::run_loop(100);
    EXPECT_EQ(cords(), (std::set<std::string>{"a:0>x:0", "x:0>b:0", "y:0>b:0"}));
    jpatchercontroller_undo(ctl());
    EXPECT_EQ(cords(), (std::set<std::string>{"a:0>b:0", "y:0>b:0"})) << "one step with the move";
}

TEST_F(GuiCanvasConnect, ALockedViewThatAllowsItOffersADeleterOverTheCordUnderTheMouse)
{
    open(document({{"a", 60, 40}, {"b", 60, 200}}, {cord("a", 0, "b", 0)}));
    reinterpret_cast<jpatcher *>(patcher_)->lockededit = 0;
    jpatcher_set_locked(reinterpret_cast<object *>(patcher_), 1);
    ruvtest::run_loop(50);
    // Straight below A's outlet, at a height between A's bottom edge at 62 and B's top at 200.
    const Where onCord = at(canvasPoint(outletOf("a")).x, 100);
    move(onCord);
    // The cord is noticed under the mouse even while lockededit is 0; the setting decides only
    // whether the deleter is offered.
    EXPECT_EQ(canvas_->getNearState(), PatcherComponent::HitLineLocked);
    // Finds the deleter by its look, a visible child of the canvas 16 units square, so it has to
    // follow any change in that size.
    auto deleter = [this]() -> juce::Component * {
        for (juce::Component *c : canvas_->getChildren())
            if (c->getWidth() == 16 && c->getHeight() == 16 && c->isVisible()) return c;
        return nullptr;
    };
    EXPECT_EQ(deleter(), nullptr) << "not without the patcher's leave";
    // Moves off the cord first, so that the next move enters it afresh with the new setting in
    // force.
    move(at(200, 300));
    reinterpret_cast<jpatcher *>(patcher_)->lockededit = 1;
    move(onCord);
    juce::Component *d = deleter();
    ASSERT_NE(d, nullptr);
    // The component's place on the screen is turned back into a canvas point, so the click takes
    // the same way through the peer as any other.
    const juce::Point<int> centre = d->getScreenBounds().getCentre();
    double cx = 0, cy = 0;
    canvas_->screenToCanvas(centre.x, centre.y, cx, cy);
    click(at(cx, cy));
    ruvtest::run_loop(50);
    EXPECT_EQ(lineCount(), 0) << "the click deleted the cord";
}

TEST_F(GuiCanvasConnect, HandlesSitAlongTheCordNearItsEndsAndShortCordsStillGetBoth)
{
    // "b" 200 below "a": a long straight cord; "c" 4 below "d": a cord of 4 units.
    open(document({{"a", 60, 40}, {"b", 60, 262}, {"d", 200, 40}, {"c", 200, 66}},
                  {cord("a", 0, "b", 0), cord("d", 0, "c", 0)}));
    struct Case {
        const char *from, *to;
        // Worked along the vertical cord: with 6.6 the outlet handle sits 7.1 below the start
        // point, counting the half unit, and the inlet handle 6.6 above the end. With 0 the
        // handles sit at the two ends.
        double inset;  // the handles' centres from the cord's ends, along it
    };
    for (const Case &k : {Case{"a", "b", 6.6}, Case{"d", "c", 0}}) {
        SCOPED_TRACE(k.from);
        object *line = findCord(k.from, 0, k.to, 0);
        selectCords({line});
        double sx = 0, sy = 0, ex = 0, ey = 0;
        jpatchline_getstartpoint(line, &sx, &sy);
        jpatchline_getendpoint(line, &ex, &ey);
        PatchlineHandleComponent *out = handleOf(line, true), *in = handleOf(line, false);
        ASSERT_NE(out, nullptr);
        ASSERT_NE(in, nullptr);
        EXPECT_EQ(out->getBox(), box(k.from));
        EXPECT_EQ(in->getBox(), box(k.to));
        EXPECT_EQ(out->getIndex(), 0);
        // The drawn path begins half a unit inside the outlet.
        EXPECT_NEAR(out->getCentre().x, sx, 0.01);
        EXPECT_NEAR(out->getCentre().y, sy + 0.5 + k.inset, 0.01);
        EXPECT_NEAR(in->getCentre().x, ex, 0.01);
        EXPECT_NEAR(in->getCentre().y, ey - k.inset, 0.01);
        EXPECT_TRUE(out->isVisible());
        // The handle takes the mouse inside its circle of 6 only.
        for (auto [dx, hits] : {std::pair{0.0, true}, std::pair{2.5, true}, std::pair{4.0, false}}) {
            int x = 0, y = 0;
            canvas_->canvasToComponentPosition(out, out->getCentre().x + dx, out->getCentre().y, x, y);
            EXPECT_EQ(out->hitTest(x, y), hits) << dx;
        }
    }
    // Deselected cords have none.
    selectCords({});
    EXPECT_EQ(handleOf(findCord("a", 0, "b", 0), true), nullptr);
}

TEST_F(GuiCanvasConnect, SegmentedCordsTakeACornerAtEachClickUntilAnInletIsClicked)
{
    open(document({{"a", 60, 40}, {"b", 300, 300}}));
    // Kept to be put back at the end, as the preference would otherwise carry over into later
    // tests.
    const long before = preferences_getlong(S("segpatchcords"));
    preferences_setlong(S("segpatchcords"), 1);
    drag(outletOf("a"), at(63, 150));
    ASSERT_TRUE(canvas_->hasPendingLines()) << "the release keeps a segmented cord";
    // In this mode a click on empty canvas fixes a corner and lets the cord go on, where an
    // ordinary cord would be abandoned.
    click(at(63, 150));
    click(at(280, 150));
    ASSERT_TRUE(canvas_->hasPendingLines());
    object *line = canvas_->getPendingLines().front().line;
    // The loose end and the two corners the clicks left behind.
    EXPECT_EQ(jpatchline_get_nummidpoints(line), 3);
    // Alt-click takes the last corner back.
    click(at(280, 150), kAlt);
    EXPECT_EQ(jpatchline_get_nummidpoints(line), 2);
    click(at(280, 150));
    // Finishing on the inlet turns the loose end into the connection, so only the two fixed
    // corners remain as midpoints, four numbers in all.
    click(inletOf("b"));
    EXPECT_FALSE(canvas_->hasPendingLines());
    EXPECT_EQ(cords(), std::set<std::string>{"a:0>b:0"});
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(findCord("a", 0, "b", 0), S("midpoints"), &ac, &av), RUV_ERR_NONE);
    ASSERT_EQ(ac, 4) << "its two corners";
    EXPECT_DOUBLE_EQ(atom_getfloat(av + 1), 150);
    EXPECT_DOUBLE_EQ(atom_getfloat(av + 3), 150);
    EXPECT_GT(atom_getfloat(av + 2), 250)
        << "the second corner is where the second click was, or over the inlet";
    sysmem_freeptr(av);
    preferences_setlong(S("segpatchcords"), before);
}

TEST_F(GuiCanvasConnect, TheMouseOverACordMakesItTheNearStateWithItsSegment)
{
    open(document({{"a", 60, 40}, {"b", 60, 300}},
                  {cord("a", 0, "b", 0, "70, 100, 250, 100, 250, 200, 70, 200")}));
    struct Case {
        Where where;
        long state;
        long index;
    };
    // Fetched once, as the moves below change no cord and the same component serves the whole
    // test.
    PatchlineComponent *c = canvas_->lineComponentFromLine(findCord("a", 0, "b", 0));
    // The index is the segment under the mouse: (160, 100) lies on the upper horizontal segment 1
    // and (250, 150) on the vertical segment 2. Away from the cord the index falls back to 0.
    for (const Case &k :
         {Case{at(160, 100), PatcherComponent::HitLine, 1}, Case{at(250, 150), PatcherComponent::HitLine, 2},
          Case{at(350, 150), PatcherComponent::HitNone, 0}}) {
        move(k.where);
        EXPECT_EQ(canvas_->getNearState(), k.state) << k.where.x << ", " << k.where.y;
        EXPECT_EQ(canvas_->getNearIndex(), k.index);
        EXPECT_EQ(canvas_->getNearComponent(), k.state == PatcherComponent::HitNone ? nullptr : c);
        EXPECT_EQ(c->getMouseIsOver(), k.state == PatcherComponent::HitLine) << "the cord's mouse-over look";
    }
    // Leaving the window over the cord leaves the cord.
    move(at(250, 150));
    ASSERT_EQ(canvas_->getNearState(), PatcherComponent::HitLine);
    // Far to the left of the window, so the pointer leaves it directly from the cord without
    // crossing empty canvas on the way.
    move(at(-300, 150));
    EXPECT_EQ(canvas_->getNearState(), PatcherComponent::HitNone);
    EXPECT_FALSE(c->getMouseIsOver());
}

TEST_F(GuiCanvasConnect, WhileACordIsPendingBoxesAreNotAskedWhetherTheyWantTheClick)
{
    open(document({{"a", 60, 40}}));
    // Made separately because document() writes only "newobj" boxes.
    object *w = make_box(patcher_,
                         R"({"ruvclass": "connwant", "varname": "w", "patching_rect": [200, 200, 60, 40]})");
    ASSERT_NE(w, nullptr);
    ruvtest::run_loop(20);
    // Reset after the box is on the canvas, so that only the clicks below are counted.
    g_asked = 0;
    click(outletOf("a"));
    ASSERT_TRUE(canvas_->hasPendingLines());
    // The press that ends the pending cord is the canvas's: the box is not asked.
    click({Where::Body, "w"});
    EXPECT_EQ(g_asked, 0);
    EXPECT_FALSE(canvas_->hasPendingLines());
    EXPECT_EQ(canvas_->getCurrentUseBox(), nullptr);
    // With nothing pending the box is asked and takes the click.
    click({Where::Body, "w"});
    // Exactly one question for a whole click, although a click consists of three mouse events.
    EXPECT_EQ(g_asked, 1);
    EXPECT_EQ(canvas_->getCurrentUseBox(), canvas_->boxComponentFromBox(w));
}
