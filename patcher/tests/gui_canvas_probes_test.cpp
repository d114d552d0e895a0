// Probing cords by pointing at them under the launcher's private X server, the pointer
// moved through XTEST: a message cord shows the last message that left its outlet
// ("no data" before one passed) and each new one, and with the option key held posts
// it to the console; a signal cord shows its channels in pages through the stored
// visualizer functions. Leaving the cord stops the probe and the outlet's record.
#include <functional>
#include <string>
#include <vector>

#include "console_capture.h"
#include "gui_display.h"
#include "patcher/view/canvas_probes.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patchline_component.h"
#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/inlet.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchline.h"
#include "ruv/linklist.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/outlet_probe.h"
#include "ruv/patcher.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "test_atoms.h"
#include "x_input.h"

using namespace patcher_test;
using ruvtest::S;

namespace {

// A source whose outlet carries messages or, as "probesignal", signals; the signal
// source answers the probe with the channel count the test sets.
struct Source {
    // Stays first in the struct, because one pointer is used both as the object and as the Source,
    // in source_new and again in the fixture's out().
    object ob;
    // Set once in source_new; the tests send straight through it, so no message has to enter the
    // source's inlet first.
    outlet *out;
};
// Null until register_sources fills it, and a non-null value there also tells later calls that all
// three classes exist.
ruvclass *g_message_source = nullptr;
ruvclass *g_signal_source = nullptr;
ruvclass *g_matrix_source = nullptr;
// Read when a probe starts, so a test sets it before pointing at the cord; a change during a probe
// goes unseen by signal_startprobe.
long g_channels = 0;
std::vector<std::string> g_probes;  // probe messages the signal source heard

// A null type makes a plain message outlet, while a name such as "signal" marks what the cord
// carries. The outlet type and the probe methods are what set the three classes apart for the
// canvas.
void *source_new(ruvclass *c, const char *type)
{
    auto *x = static_cast<Source *>(object_alloc(c));
    if (!x) return nullptr;
    inlet_append(&x->ob, x, nullptr, nullptr);
    x->out = outlet_append(&x->ob, nullptr, type ? S(type) : nullptr);
    return x;
}

void *message_source_new(symbol *, long, atom *)
{
    return source_new(g_message_source, nullptr);
}

void *signal_source_new(symbol *, long, atom *)
{
    return source_new(g_signal_source, "signal");
}

void *matrix_source_new(symbol *, long, atom *)
{
    return source_new(g_matrix_source, "tzl_matrix");
}

void *signal_startprobe(Source *, long)
{
    g_probes.push_back("start");
    // The count travels inside the pointer-sized return value. Going through intptr_t keeps the
    // sign, so a test can answer -3 as well as 24.
    return reinterpret_cast<void *>(static_cast<intptr_t>(g_channels));
}

void *signal_endprobe(Source *, long)
{
    g_probes.push_back("end");
    return nullptr;
}

// The sinks are probesource boxes too, so whatever a test sends arrives at one of these handlers.
// They do nothing: what the tests check is recorded on the outlet, not at the receiver.
void anything(Source *, symbol *, long, atom *) {}
void number(Source *, atom_long) {}
void real(Source *, double) {}
void bang(Source *) {}

void add_inputs(ruvclass *c)
{
    class_addmethod(c, reinterpret_cast<method>(anything), "anything", atomtype_gimme, 0);
    class_addmethod(c, reinterpret_cast<method>(anything), "list", atomtype_gimme, 0);
    class_addmethod(c, reinterpret_cast<method>(number), "int", atomtype_long, 0);
    class_addmethod(c, reinterpret_cast<method>(real), "float", atomtype_float, 0);
    class_addmethod(c, reinterpret_cast<method>(bang), "bang", 0);
}

void register_sources()
{
    jbogus_initclass();
    jnewobj_initclass();
    // SetUp calls this for each test, but the classes live as long as the process. Without this
    // return a second test would create and register them again.
    if (g_message_source) return;
    g_message_source = class_new("probesource", reinterpret_cast<method>(message_source_new), nullptr,
                                 sizeof(Source), nullptr, atomtype_gimme, 0);
    add_inputs(g_message_source);
    class_register(S("box"), g_message_source);
    g_signal_source = class_new("probesignal", reinterpret_cast<method>(signal_source_new), nullptr,
                                sizeof(Source), nullptr, atomtype_gimme, 0);
    add_inputs(g_signal_source);
    // Among the three classes only this one gets the two probe methods, so a signal probe of the
    // other sources finds no answer.
    class_addmethod(g_signal_source, reinterpret_cast<method>(signal_startprobe), "signal_startprobe",
                    atomtype_cant, 0);
    class_addmethod(g_signal_source, reinterpret_cast<method>(signal_endprobe), "signal_endprobe",
                    atomtype_cant, 0);
    class_register(S("box"), g_signal_source);
    g_matrix_source = class_new("probematrix", reinterpret_cast<method>(matrix_source_new), nullptr,
                                sizeof(Source), nullptr, atomtype_gimme, 0);
    add_inputs(g_matrix_source);
    class_register(S("box"), g_matrix_source);
}

// The stored visualizer functions: what they were told, and a name per index.
std::vector<std::string> g_activated;
void visualizer_activate(void *, long index, long first, long count)
{
    // The record reads "index first count" with first counted from zero: the page labelled "17 -
    // 24 of 24" arrives as "0 16 8".
    g_activated.push_back(std::to_string(index) + " " + std::to_string(first) + " " + std::to_string(count));
}
void visualizer_getname(void *, long index, char *text, long size)
{
    // The name is built from the index alone, so a test can predict the bubble's label; the write
    // is bounded by the caller's size.
    std::snprintf(text, static_cast<size_t>(size), "view %ld", index);
}

// Two sources over a sink; the message cord runs down the left, the signal cord the right.
const char *kPatcher = R"({"patcher": {"rect": [100, 80, 420, 320],
 "boxes": [
    {"box": {"id": "obj-1", "ruvclass": "newobj", "text": "probesource", "patching_rect": [40, 40, 90, 22]}},
    {"box": {"id": "obj-2", "ruvclass": "newobj", "text": "probesignal", "patching_rect": [240, 40, 90, 22]}},
    {"box": {"id": "obj-3", "ruvclass": "newobj", "text": "probesource", "patching_rect": [40, 240, 90, 22]}},
    {"box": {"id": "obj-4", "ruvclass": "newobj", "text": "probesource", "patching_rect": [240, 240, 90, 22]}},
    {"box": {"id": "obj-5", "ruvclass": "newobj", "text": "probematrix", "patching_rect": [140, 120, 90, 22]}},
    {"box": {"id": "obj-6", "ruvclass": "newobj", "text": "probesource", "patching_rect": [140, 200, 90, 22]}}],
 "lines": [
    {"patchline": {"source": ["obj-1", 0], "destination": ["obj-3", 0]}},
    {"patchline": {"source": ["obj-2", 0], "destination": ["obj-4", 0]}},
    {"patchline": {"source": ["obj-5", 0], "destination": ["obj-6", 0]}}]}})";

class GuiCanvasProbes : public PatcherTest {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        ASSERT_TRUE(input_.ok());
        PatcherTest::SetUp();
        register_sources();
        preferences_setlong(S("eventprobing"), 1);
        preferences_setlong(S("probeenable"), 1);
        // Counted before the patcher window opens, so that TearDown can wait until the desktop is
        // back to this number.
        desktopComponents_ = juce::Desktop::getInstance().getNumComponents();
        // Moves the pointer out of the way first, so the window does not open with a cord already
        // under it.
        park();
        dictionary *d = parse(kPatcher);
        ASSERT_NE(d, nullptr);
        atom a;
        atom_setobj(&a, d);
        patcher_ = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
        // The test keeps ownership of the dictionary across the call and gives it up here, before
        // checking whether the patcher was made.
        object_free(d);
        ASSERT_NE(patcher_, nullptr);
        view_ = jpatcher_vis(patcher_);
        ASSERT_NE(view_, nullptr);
        jpatcher_set_locked(reinterpret_cast<object *>(patcher_), 0);
        // The view hands its component back through the pointer argument; canvas_ stays null if
        // nothing answers, which the next check catches.
        object_method(view_, S("patchercomponent"), &canvas_);
        ASSERT_NE(canvas_, nullptr);
        // Real pointer events need a mapped window, and screen coordinates mean nothing until the
        // canvas has its native peer.
        ASSERT_TRUE(ruvtest::run_loop_until([this] { return canvas_->isShowing() && canvas_->getPeer(); }));
        // Both listeners are looked up by type on the canvas and only borrowed; the fixture never
        // frees them.
        events_ = canvas_->findListener<EventProbePatcherComponentListener>();
        signals_ = canvas_->findListener<SignalProbePatcherComponentListener>();
        ASSERT_NE(events_, nullptr);
        ASSERT_NE(signals_, nullptr);
        ruvtest::run_loop(50);
    }
    void TearDown() override
    {
        // Leaving the cord comes first, so a running probe can end while the patcher, the outlets
        // and the visualizer functions are still there.
        park();
        ruvtest::run_loop(50);
        // Symbols outlive the test. Clearing them before the list is freed keeps them from
        // pointing at freed memory and keeps one test's visualizers out of the next.
        for (const char *name : {"visualizers_activate", "visualizers_getname", "__visualizers_list__"})
            S(name)->thing = nullptr;
        // Both can be null here: only some tests store visualizers, and SetUp may have stopped at
        // a failed check before the patcher existed.
        if (list_) object_free(list_);
        if (patcher_) object_free(patcher_);
        preferences_setlong(S("eventprobing"), 0);
        preferences_setlong(S("probeenable"), 0);
        // Bubbles fade out for 250 ms and then delete themselves: none may be left when
        // the program ends.
        ruvtest::run_loop_until(
            [this] { return juce::Desktop::getInstance().getNumComponents() <= desktopComponents_; });
        PatcherTest::TearDown();
    }
    void park()
    {
        const juce::Displays::Display *screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        // The right and bottom edges lie just outside the area, so one is subtracted to reach the
        // last pixel: on a screen 1024 wide starting at 0, x is 1023.
        if (screen) input_.move(screen->totalArea.getRight() - 1, screen->totalArea.getBottom() - 1);
        ruvtest::run_loop(50);
    }
    outlet *out(const char *id)
    {
        // The cast holds because every box in kPatcher is one of the three Source classes; the id
        // must exist, as nothing here checks for null.
        return reinterpret_cast<Source *>(jbox_get_object(jpatcher_getboxfromid(patcher_, S(id))))->out;
    }
    object *cord_from(const char *id)
    {
        object *box = jpatcher_getboxfromid(patcher_, S(id));
        // Walks the patcher's cords and takes the first that starts at the box. Each source in
        // kPatcher has one cord, so the match is unique; a sink such as obj-3 yields null.
        for (object *l = jpatcher_get_firstline(reinterpret_cast<object *>(patcher_)); l;
             l = jpatchline_get_nextline(l))
            if (jpatchline_get_box1(l) == box) return l;
        return nullptr;
    }
    // Points at the middle of the cord from the box, through the X server.
    void point_at(const char *id)
    {
        object *l = cord_from(id);
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        jpatchline_getstartpoint(l, &x0, &y0);
        jpatchline_getendpoint(l, &x1, &y1);
        int sx = 0, sy = 0;
        canvas_->canvasToScreen((x0 + x1) / 2, (y0 + y1) / 2, sx, sy);
        // Two moves with the loop run between them, so the second is a change of position wherever
        // the pointer was before. Source and sink share the same x, so the point three pixels
        // higher is on the cord as well.
        input_.move(sx, sy - 3);
        ruvtest::run_loop(30);
        input_.move(sx, sy);
    }
    juce::String bubble_text()
    {
        MyBubbleMessageComponent *b = events_->getBubble();
        // The bubble is fetched anew on each call because it comes and goes with the probe.
        // "(none)" means there is no bubble, which differs from a bubble saying "no data".
        return b ? b->getText() : juce::String("(none)");
    }
    bool wait_text(const juce::String &text)
    {
        return ruvtest::run_loop_until([&] { return bubble_text() == text; });
    }
    void store_visualizers(int count)
    {
        // The functions are stored as the symbols' object pointers, so this must run before the
        // pointer reaches a signal cord.
        S("visualizers_activate")->thing = reinterpret_cast<object *>(visualizer_activate);
        S("visualizers_getname")->thing = reinterpret_cast<object *>(visualizer_getname);
        list_ = linklist_new();
        // The entries are placeholders: the tests depend on how many there are, while the names
        // come from visualizer_getname.
        for (int i = 0; i < count; ++i) linklist_append(list_, S("x"));
        S("__visualizers_list__")->thing = reinterpret_cast<object *>(list_);
    }

    ruvtest::XInput input_;
    jpatcher *patcher_ = nullptr;
    object *view_ = nullptr;
    PatcherComponent *canvas_ = nullptr;
    EventProbePatcherComponentListener *events_ = nullptr;
    SignalProbePatcherComponentListener *signals_ = nullptr;
    // Owned by the fixture; the symbol set in store_visualizers only borrows it.
    linklist *list_ = nullptr;
    int desktopComponents_ = 0;
};

}  // namespace

TEST_F(GuiCanvasProbes, AMessageCordShowsNoDataThenEachMessageThatLeavesItsOutlet)
{
    outlet_int(out("obj-1"), 99);  // before the probe: not shown
    point_at("obj-1");
    ASSERT_TRUE(wait_text("no data")) << bubble_text();
    // The outlet's record names the cord object itself as its prober, not the listener or the
    // bubble.
    EXPECT_EQ(outlet_geteventprobe(out("obj-1")), cord_from("obj-1"));

    atom twelve[12];
    // Twelve values against a limit of ten: the bubble shows 1 to 10 and then "...".
    for (int i = 0; i < 12; ++i) atom_setlong(twelve + i, i + 1);
    atom mixed[2];
    atom_setsym(mixed, S("two words"));
    // Floats are shown rounded to two places, so 0.126 reads 0.13 and 1.23456 reads 1.23.
    atom_setfloat(mixed + 1, 0.126);
    struct Case {
        std::function<void()> send;
        const char *shown;
    };
    const Case cases[] = {
        {[&] { outlet_int(out("obj-1"), 5); }, "5"},
        {[&] { outlet_float(out("obj-1"), 1.23456); }, "1.23"},
        {[&] { outlet_bang(out("obj-1")); }, "bang"},
        {[&] { outlet_list(out("obj-1"), nullptr, 12, twelve); }, "1 2 3 4 5 6 7 8 9 10 ..."},
        {[&] { outlet_anything(out("obj-1"), S("set"), 2, mixed); }, "set two words 0.13"},
        // Only the last of several messages between two looks is shown.
        {[&] {
             outlet_int(out("obj-1"), 1);
             outlet_int(out("obj-1"), 2);
         },
         "2"},
    };
    // Each expected text differs from the one before it, so a wait cannot succeed on the text left
    // by the previous case.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        c.send();
        EXPECT_TRUE(wait_text(c.shown)) << bubble_text();
    }

    park();
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return events_->getBubble() == nullptr; }));
    EXPECT_EQ(outlet_geteventprobe(out("obj-1")), nullptr);
    EXPECT_EQ(outlet_cache_getdata(out("obj-1"), nullptr, nullptr, nullptr, nullptr), 0)
        << "an outlet no cord probes keeps nothing";
}

TEST_F(GuiCanvasProbes, WithTheOptionKeyHeldEachMessageIsOneConsoleRowOfTheSource)
{
    point_at("obj-1");
    ASSERT_TRUE(wait_text("no data"));
    ConsoleCapture console;
    // The modifier state is set directly in JUCE rather than by an X key press, and stays set
    // until the bubble has shown the message.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys(juce::ModifierKeys::altModifier);
    atom a;
    // A percent sign in the message stays text: the row is data, not a format.
    atom_setsym(&a, S("100%s"));
    outlet_anything(out("obj-1"), S("say"), 1, &a);
    ASSERT_TRUE(wait_text("say 100%s"));
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    // Sent after the key is released: the bubble still follows it, but it must add no second row.
    outlet_int(out("obj-1"), 7);
    ASSERT_TRUE(wait_text("7"));
    const std::vector<CapturedRow> rows = console.rows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text, "say 100%s");
    EXPECT_EQ(rows[0].source, "probesource");
}

TEST_F(GuiCanvasProbes, EventProbingOffOrAMatrixCordShowsNoMessage)
{
    struct Case {
        const char *source;
        long probing;
    };
    // The first case has an ordinary message cord with the preference off; the second has the
    // preference on, so only the cord's type can keep the bubble away.
    const Case cases[] = {{"obj-1", 0}, {"obj-5", 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        preferences_setlong(S("eventprobing"), c.probing);
        point_at(c.source);
        // An absence cannot be waited for, so the loop runs for a fixed time in which a bubble
        // would have had its chance to appear.
        ruvtest::run_loop(300);
        EXPECT_EQ(events_->getBubble(), nullptr);
        EXPECT_EQ(outlet_geteventprobe(out(c.source)), nullptr);
        park();
    }
}

TEST_F(GuiCanvasProbes, ASignalCordShowsItsChannelsInPagesAndTheVisualizers)
{
    store_visualizers(3);
    g_channels = 24;
    g_probes.clear();
    g_activated.clear();
    // The chosen visualizer is static and carries over from bubble to bubble, so it is reset for
    // the first label to be "view 0".
    SignalBubbleComponent::m_visualizer = 0;
    point_at("obj-2");
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return signals_->getBubble() != nullptr; }));
    SignalBubbleComponent *b = signals_->getBubble();
    EXPECT_EQ(g_probes, (std::vector<std::string>{"start"}));
    // A page holds at most 16 channels, so 24 channels leave 8 for the second page.
    EXPECT_EQ(b->getShownChannels(), 16);
    EXPECT_EQ(b->getVisualizerText(), juce::String::fromUTF8("view 0 (\xe2\x86\x93 view 1)"));

    struct Step {
        int key;
        const char *paging;
        const char *activated;  // index, first channel, channels
    };
    // Each step starts where the last one ended. Space goes to the next page and wraps; left from
    // the first page shows the last full 16, starting at 24 - 16 = 8; up from visualizer 0 wraps
    // to 2 of three, and down wraps back.
    const Step steps[] = {
        {juce::KeyPress::spaceKey, "17 - 24 of 24", "0 16 8"},
        {juce::KeyPress::spaceKey, "1 - 16 of 24", "0 0 16"},
        {juce::KeyPress::leftKey, "9 - 24 of 24", "0 8 16"},
        {juce::KeyPress::rightKey, "1 - 16 of 24", "0 0 16"},
        {juce::KeyPress::upKey, "1 - 16 of 24", "2 0 16"},
        {juce::KeyPress::downKey, "1 - 16 of 24", "0 0 16"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.paging);
        g_activated.clear();
        // The key goes straight to the bubble, so the test does not depend on keyboard focus. Each
        // handled key must activate exactly once, which is why the record is cleared before it.
        EXPECT_TRUE(b->keyPressed(juce::KeyPress(s.key), nullptr));
        EXPECT_EQ(b->getPagingText(), s.paging);
        EXPECT_EQ(g_activated, (std::vector<std::string>{s.activated}));
    }
    EXPECT_FALSE(b->keyPressed(juce::KeyPress('x'), nullptr));

    park();
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return signals_->getBubble() == nullptr; }));
    // One start and one end in all: neither paging nor switching visualizers restarts the probe.
    EXPECT_EQ(g_probes, (std::vector<std::string>{"start", "end"}));
}

TEST_F(GuiCanvasProbes, ChannelCountsOutsideTheBubblesRangeAreBounded)
{
    store_visualizers(1);
    struct Case {
        long channels;
        bool bubble;
        int count;
        const char *paging;
    };
    // Zero and negative counts give no bubble, and 5000 is cut to 1024. Sixteen channels fit one
    // page exactly, so the paging text stays empty.
    const Case cases[] = {{0, false, 0, ""}, {-3, false, 0, ""}, {1, true, 1, ""},
                          {16, true, 16, ""}, {5000, true, 1024, "1 - 16 of 1024"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.channels);
        g_channels = c.channels;
        point_at("obj-2");
        if (c.bubble) {
            ASSERT_TRUE(ruvtest::run_loop_until([&] { return signals_->getBubble() != nullptr; }));
            EXPECT_EQ(signals_->getBubble()->getChannelCount(), c.count);
            EXPECT_EQ(signals_->getBubble()->getPagingText(), c.paging);
            EXPECT_EQ(signals_->getBubble()->getVisualizerText(), "view 0") << "one visualizer, no next";
        } else {
            ruvtest::run_loop(200);
            EXPECT_EQ(signals_->getBubble(), nullptr);
        }
        park();
        // The old bubble must be gone before the next case, or that case's wait would succeed at
        // once on a bubble with the previous count.
        ASSERT_TRUE(ruvtest::run_loop_until([&] { return signals_->getBubble() == nullptr; }));
    }
}
