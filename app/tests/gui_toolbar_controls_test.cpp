// The toolbar controls in a real patcher window under the launcher's private X
// server, their definitions read from the shipped interface file and two toolbars
// of a fixture naming them: the title, audio power with a recording mixer patcher
// owner, the autosave check box and the search field with a recording view owner, the
// zoom menu and its choice, the calendar button over recording hooks, the output meter over the mixer
// stand-ins, the transport's beat ring and clock, and the snapshot menu box over a recording snapshot object.
// The toolbars are written as pictures/toolbar_controls.png.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "browser_standin.h"
#include "editor/components/basicmenu.h"
#include "editor/components/toolbarcalendar.h"
#include "editor/components/toolbarcontrols.h"
#include "editor/components/toolbarmeterslider.h"
#include "editor/components/toolbartransport.h"
#include "graphics/jgraphics/jcolor_juce.h"
#include "gui_display.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcher_frame.h"
#include "patcher/view/patcher_toolbar.h"
#include "patcher/view/patcher_toolbar_item.h"
#include "pictures.h"
#include "platform/mixer/mixer_standins.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/calendargrid.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/itm.h"
#include "ruv/jcolor.h"
#include "ruv/jcommand.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpopupmenu.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/patcherview.h"
#include "ruv/path.h"
#include "ruv/registry.h"
#include "ruv/sched.h"
#include "ruv/startup.h"
#include "ruv/symbol.h"
#include "ruv/systime.h"
#include "ruv/typedcall.h"
#include "shipped_interface.h"
#include "x_input.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// The cast drops the function's signature, so each function registered through it must match the
// way its message is sent.
template <typename T>
method M(T fn)
{
    return reinterpret_cast<method>(fn);
}

std::vector<std::string> g_heard;

// Joins the atoms with single spaces, symbols by name and everything else as an integer; no atoms
// give an empty string.
std::string atoms_text(long argc, atom *argv)
{
    std::string out;
    for (long i = 0; i < argc; ++i) {
        if (i) out += ' ';
        if (atom_gettype(argv + i) == atomtype_sym)
            out += atom_getsym(argv + i)->name;
        else
            out += std::to_string(atom_getlong(argv + i));
    }
    return out;
}

// ---- a mixer patcher owner ------------------------------------------------------------

struct MixerOwner {
    // Has to stay the first member, since pointers to the struct and to its object are used for
    // one another.
    object ob;
    void *obex;
    // The fields from here on are the storage behind the attributes of the same names, so a test
    // may write them directly or through the attribute calls.
    atom_long started;
    atom_long exclusivepatcher;
    symbol *uniquename;
};

// Registered by the first new_mixerowner and reused by later calls, so the class is made once
// however many owners a process creates.
ruvclass *g_mixerowner = nullptr;

// Writes the request down and leaves "started" as it was; a test that wants the audio running sets
// the attribute itself.
long mixerowner_audiopower(MixerOwner *, symbol *, long argc, atom *argv, atom *)
{
    g_heard.push_back("audiopower " + atoms_text(argc, argv));
    return 1;
}

MixerOwner *new_mixerowner(const char *name)
{
    if (!g_mixerowner) {
        ruvclass *c = class_new("tbctest_mixerowner", nullptr, nullptr, sizeof(MixerOwner), nullptr, 0);
        class_obexoffset_set(c, offsetof(MixerOwner, obex));
        // Each attribute reads and writes its field at the given offset without accessors of its
        // own.
        class_addattr(
            c, attr_offset_new("started", S("long"), 0, nullptr, nullptr, offsetof(MixerOwner, started)));
        class_addattr(c, attr_offset_new("exclusivepatcher", S("long"), 0, nullptr, nullptr,
                                         offsetof(MixerOwner, exclusivepatcher)));
        class_addattr(c, attr_offset_new("uniquename", S("symbol"), 0, nullptr, nullptr,
                                         offsetof(MixerOwner, uniquename)));
        class_addcommand(c, M(mixerowner_audiopower), nullptr, nullptr, "audiopower");
        class_register(S("nobox"), c);
        g_mixerowner = c;
    }
    auto *x = static_cast<MixerOwner *>(object_alloc(g_mixerowner));
    x->started = x->exclusivepatcher = 0;
    // A missing name stays a null symbol instead of becoming an empty one, which is the case
    // AnOwnerWithoutAUniqueNameGetsNoMixerObjects needs.
    x->uniquename = name ? S(name) : nullptr;
    return x;
}

// ---- a view owner: the autosave state and a search ------------------------------------------

struct ViewOwner {
    object ob;
    long autosave;
};

ruvclass *g_viewowner = nullptr;

// The answer travels in the pointer-sized return value of a method, hence the casts; 1 comes back
// as the pointer value 1.
void *viewowner_getstate(ViewOwner *x)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(x->autosave));
}

// Records the new state without taking it over, so the owner's own field changes by a test's hand
// alone.
void viewowner_setstate(ViewOwner *, long v)
{
    g_heard.push_back("setautosavesnapshotstate " + std::to_string(v));
}

void viewowner_performsearch(ViewOwner *, const char *text)
{
    g_heard.push_back(std::string("performsearch ") + text);
}

// The three methods are registered as atomtype_cant: they take plain C arguments, not atoms. The
// class is made once, like the mixer owner's.
ViewOwner *new_viewowner()
{
    if (!g_viewowner) {
        ruvclass *c = class_new("tbctest_viewowner", nullptr, nullptr, sizeof(ViewOwner), nullptr, 0);
        class_addmethod(c, M(viewowner_getstate), "getautosavesnapshotstate", atomtype_cant, 0);
        class_addmethod(c, M(viewowner_setstate), "setautosavesnapshotstate", atomtype_cant, 0);
        class_addmethod(c, M(viewowner_performsearch), "performsearch", atomtype_cant, 0);
        class_register(S("nobox"), c);
        g_viewowner = c;
    }
    auto *x = static_cast<ViewOwner *>(object_alloc(g_viewowner));
    x->autosave = 0;
    return x;
}

// The file browser is not built: its stand-in here only writes down the address it
// was asked to open.
void register_unibrowser()
{
    apptest::browser_standin([](long argc, atom *argv) {
        if (argc > 0 && atom_gettype(argv) == atomtype_sym)
            g_heard.push_back(std::string("unibrowser ") + atom_getsym(argv)->name);
    });
}

// ---- a snapshot object ------------------------------------------------------------------

struct Snapshots {
    object ob;
    long count;
    long current;
};

ruvclass *g_snapshots = nullptr;

void *snap_count(Snapshots *x)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(x->count));
}
void *snap_current(Snapshots *x)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(x->current));
}
void *snap_name(Snapshots *, long i)
{
    return S(("snap " + std::to_string(i)).c_str());
}
// The index asked about becomes part of the proposal, so the journal shows which one the menu
// sent.
void *snap_propose(Snapshots *, long i)
{
    return S(("proposed after " + std::to_string(i)).c_str());
}
void snap_update(Snapshots *)
{
    g_heard.push_back("updatefilesnapshots");
}
// Looks at the event context while the call is running, as that is the time it describes the
// sender. The mark is added when the context is of the UI class, has variant 772 and names this
// very object as its source.
void snap_add(Snapshots *x, symbol *, long argc, atom *argv)
{
    const eventcontext *c = eventcontext_get();
    const bool ours = c && c->type == EVENTCONTEXT_CLASS_UI && c->variant == 772 && c->source == &x->ob;
    g_heard.push_back("addsnapshot " + atoms_text(argc, argv) + (ours ? " (ui 772)" : ""));
}
void snap_restore(Snapshots *, symbol *, long argc, atom *argv)
{
    g_heard.push_back("restore " + atoms_text(argc, argv));
}

// Both numbers are handed out unchecked, so a test may claim a list of any length without building
// one.
Snapshots *new_snapshots(long count, long current)
{
    if (!g_snapshots) {
        ruvclass *c = class_new("tbctest_snapshots", nullptr, nullptr, sizeof(Snapshots), nullptr, 0);
        class_addmethod(c, M(snap_count), "getnumsnapshots", atomtype_cant, 0);
        class_addmethod(c, M(snap_current), "getcurrentsnapshot", atomtype_cant, 0);
        class_addmethod(c, M(snap_name), "getsnapshotname", atomtype_cant, 0);
        class_addmethod(c, M(snap_propose), "proposename", atomtype_cant, 0);
        class_addmethod(c, M(snap_update), "updatefilesnapshots", atomtype_cant, 0);
        class_addmethod(c, M(snap_add), "addsnapshot", atomtype_gimme, 0);
        class_addmethod(c, M(snap_restore), "restore", atomtype_gimme, 0);
        class_register(S("nobox"), c);
        g_snapshots = c;
    }
    auto *x = static_cast<Snapshots *>(object_alloc(g_snapshots));
    x->count = count;
    x->current = current;
    return x;
}

// ---- the window -----------------------------------------------------------------------------

class GuiToolbarControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        add_icons();
        // The shipped file comes before the fixture, because the fixture's toolbars name controls
        // that the shipped file defines.
        ASSERT_TRUE(ruvtest::read_shipped_interface());
        itm_initclass();
        jpatcher_api_init();
        toolbarcontrols_initclass();
        mixer_standins_initclass();
        register_unibrowser();
        short path = 0;
        char name[MAX_FILENAME_CHARS];
        const fs::path fixture = fs::path(RUV_FIXTURES_DIR) / "toolbar_controls_interface.json";
        // Splits the full path into a folder id and a file name, the form the interface reader
        // takes.
        ASSERT_EQ(path_frompathname(fixture.c_str(), &path, name), 0);
        ASSERT_EQ(jmenu_interface_fromjsonfile(name, path), 0);
        // Emptied last, so that nothing said during the set-up counts in a test.
        g_heard.clear();
    }
    void TearDown() override
    {
        apptest::browser_standin(nullptr);
        // The owner is in the list freed below, so the view lets go of it while both still exist.
        if (view) object_attr_setobj(view, S("owner"), nullptr);
        // The patcher goes before the kept objects: its window's controls may still refer to the
        // mixer owner until then.
        if (patcher) object_free(patcher);
        for (object *o : owned) object_free(o);
        if (iconPath) path_remove(PATH_LIST_SEARCH, iconPath, 0);
        // The global transport outlives a test. It is stopped and put back to 4/4, as the
        // transport test leaves it in 3/4.
        if (itm *t = itm_getfromarg(nullptr, S(""))) {
            itm_pause(t);
            itm_settimesignature(t, 4, 4);
        }
    }
    // The icons shipped beside the program on the search path, as the program has them.
    void add_icons()
    {
        // The icons lie relative to the program, two levels up: a program at root/bin/ruv gives
        // root/share/ruv/icons.
        const fs::path icons = fs::path(RUV_PROGRAM).parent_path().parent_path() / "share/ruv/icons";
        ASSERT_TRUE(fs::exists(icons / "audiopower.svg")) << "not shipped in " << icons;
        char folder[MAX_PATH_CHARS];
        std::snprintf(folder, sizeof folder, "%s", icons.c_str());
        ASSERT_EQ(path_frompathname(folder, &iconPath, nullptr), 0);
        path_addpath(iconPath, 0, 0);
    }

    // A patcher window with the fixture's toolbars; the owner, when given, is the mixer
    // patcher owner of the patcher before the window opens.
    void open(MixerOwner *mixer = nullptr)
    {
        // Everything the toolbars depend on is set on the patcher first; asking for the view with
        // jpatcher_vis comes last because it builds the window.
        patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher, nullptr);
        // Picks the fixture's pair of toolbars, top and bottom, for this patcher.
        object_attr_setsym(patcher, S("toolbarid"), S("tbc_group"));
        object_attr_setsym(patcher, S("title"), S("Toolbar Test Patcher"));
        // Kept by the test, not freed with the patcher.
        if (mixer) object_obex_storeflags(patcher, S("##mixerpatcherowner##"), &mixer->ob, ELEMENT_PLAIN);
        view = jpatcher_vis(reinterpret_cast<jpatcher *>(patcher));
        ASSERT_NE(view, nullptr);
        // The frame is written through the pointer passed; toolbar() and control() rely on it, so
        // they are for use after open().
        object_method(view, S("getframecomponent"), &frame);
        ASSERT_NE(frame, nullptr);
        // Gives the new window time to be laid out and shown before a test looks at it.
        ruvtest::run_loop(200);
    }
    PatcherToolbarComponent *toolbar(PatcherFrameToolbar::Position p)
    {
        // Null when the position holds no toolbar of this type.
        return dynamic_cast<PatcherToolbarComponent *>(frame->getPatcherToolbarComponent(p));
    }
    // Goes from the toolbar to the item to its control and gives null if one of them is missing or
    // the control has another type, so a single check against null covers all of these.
    template <typename C>
    C *control(PatcherFrameToolbar::Position p, const char *id)
    {
        PatcherToolbarComponent *t = toolbar(p);
        PatcherToolbarItemComponent *item = t ? t->getToolbarItemComponent(S(id)) : nullptr;
        return item ? dynamic_cast<C *>(item->getControlComponent()) : nullptr;
    }
    // Builds an event to hand straight to a component's mouse methods, without the X pointer. The
    // press position equals the current one, both times are now and the dragged flag is off, so it
    // reads as a press in place; x and y are relative to the component.
    juce::MouseEvent event(juce::Component *c, float x, float y, int mods, int clicks = 1)
    {
        const juce::Point<float> pos(x, y);
        const juce::Time now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), pos,
                                juce::ModifierKeys(mods), 0, 0, 0, 0, 0, c, c, now, pos, now, clicks, false);
    }
    // Registers an object for TearDown to free after the patcher, and returns it so that it can
    // wrap a constructor call.
    template <typename T>
    T *keep(T *o)
    {
        owned.push_back(&o->ob);
        return o;
    }

    static constexpr int kLeft = juce::ModifierKeys::leftButtonModifier;
    static constexpr int kRight = juce::ModifierKeys::rightButtonModifier;
    static constexpr int kAlt = juce::ModifierKeys::altModifier;

    // A test that frees the patcher itself must set this and the view to null, or TearDown would
    // use them again.
    object *patcher = nullptr;
    object *view = nullptr;
    PatcherFrameComponent *frame = nullptr;
    std::vector<object *> owned;
    short iconPath = 0;
};

using Position = PatcherFrameToolbar::Position;

TEST_F(GuiToolbarControls, EveryControlOfTheInterfaceFileShowsItsComponentInARealToolbar)
{
    MixerOwner *mixer = keep(new_mixerowner("patcher-1"));
    // Set before the window opens, so the power icon is drawn in the colour of running audio from
    // the start.
    mixer->started = 1;
    open(mixer);
    EXPECT_NE(control<ToolbarTitleComponent>(Position::top, "titlecontrol"), nullptr);
    auto *power = control<ToolbarAudioPowerComponent>(Position::top, "audiopowercontrol");
    ASSERT_NE(power, nullptr);
    EXPECT_TRUE(power->hasIcon()) << "audiopower.svg ships with the icons";
    // The icon is drawn, in the colour of running audio, in the middle of the control.
    const juce::Image drawn = power->createComponentSnapshot(power->getLocalBounds());
    // The control is asked for its colour, so the count below holds whatever the colour scheme
    // says.
    const juce::Colour ink = power->iconColour();
    int inked = 0;
    for (int y = 0; y < drawn.getHeight(); ++y)
        for (int x = 0; x < drawn.getWidth(); ++x) {
            const juce::Colour c = drawn.getPixelAt(x, y);
            // Nearly opaque pixels within 24 steps of the ink in each channel count, which leaves
            // out most of the softened edge of the drawing.
            if (c.getAlpha() > 200 && std::abs(c.getRed() - ink.getRed()) < 24 &&
                std::abs(c.getGreen() - ink.getGreen()) < 24 && std::abs(c.getBlue() - ink.getBlue()) < 24)
                ++inked;
        }
    EXPECT_GT(inked, 20) << "the power icon's pixels";
    EXPECT_NE(control<ToolbarAutosavesnapshotComponent>(Position::top, "autosavesnapshotcontrol"), nullptr);
    EXPECT_NE(control<ToolbarSearchBarComponent>(Position::top, "searchcontrol"), nullptr);
    EXPECT_NE(control<ToolbarViewZoomMenuComponent>(Position::bottom, "zoomcontrol"), nullptr);
    EXPECT_NE(control<ToolbarMeterSliderComponent>(Position::bottom, "outputmetercontrol"), nullptr);
    EXPECT_NE(control<ToolbarTransportComponent>(Position::bottom, "transportcontrol"), nullptr);
    PatcherToolbarItemComponent *search = toolbar(Position::top)->getToolbarItemComponent(S("searchcontrol"));
    EXPECT_EQ(search->getWidth(), 160) << "as long as the definition says";

    // The split title: its head in bold, the word after the last space in light.
    juce::String head, tail;
    // The space stays with the head, so "A B C" gives "A B " and "C". Without a space the whole
    // title is the head, and an empty title gives two empty parts.
    for (const auto &[title, h, t] :
         {std::tuple{"A B C", "A B ", "C"}, {"Whole", "Whole", ""}, {"", "", ""}}) {
        ToolbarTitleComponent::splitTitle(title, head, tail);
        EXPECT_EQ(head, h) << title;
        EXPECT_EQ(tail, t) << title;
    }
    auto *meter = control<ToolbarMeterSliderComponent>(Position::bottom, "outputmetercontrol");
    object *audiometer = reinterpret_cast<t_toolbarmeterslider *>(meter->getOwner())->audiometer;
    ASSERT_NE(audiometer, nullptr);
    atom peaks[2];
    atom_setfloat(peaks, -3.0);
    atom_setfloat(peaks + 1, -12.0);
    // Two different peaks, so that both channels of the meter show something in the picture.
    object_attr_setvalueof(audiometer, S("peakvalue"), 2, peaks);
    // Called by hand rather than waiting for the timer, so the levels are read at a known moment.
    meter->timerCallback();
    ruvtest::run_loop(100);
    juce::Image top =
        toolbar(Position::top)->createComponentSnapshot(toolbar(Position::top)->getLocalBounds());
    juce::Image bottom =
        toolbar(Position::bottom)->createComponentSnapshot(toolbar(Position::bottom)->getLocalBounds());
    // As wide as the wider toolbar and as high as both with a gap of 4 pixels between them.
    juce::Image both(juce::Image::ARGB, juce::jmax(top.getWidth(), bottom.getWidth()),
                     top.getHeight() + bottom.getHeight() + 4, true);
    {
        // The drawing context ends with this block, before the image is written to a file.
        juce::Graphics g(both);
        g.fillAll(juce::Colours::white);
        g.drawImageAt(top, 0, 0);
        g.drawImageAt(bottom, 0, top.getHeight() + 4);
    }
    ruvtest::write_picture(both, "toolbar_controls.png");
}

TEST_F(GuiToolbarControls, AudioPowerTurnsTheMixerOwnersAudioOnAndOffAndColoursItsIcon)
{
    MixerOwner *mixer = keep(new_mixerowner("patcher-1"));
    open(mixer);
    auto *power = control<ToolbarAudioPowerComponent>(Position::top, "audiopowercontrol");
    ASSERT_NE(power, nullptr);
    power->mouseDown(event(power, 10, 10, kRight));
    power->mouseDown(event(power, 10, 10, kLeft | kAlt));
    EXPECT_TRUE(g_heard.empty()) << "the edit menu's click and an alt-click are not the button's";
    // With "started" at 0 the press asks for 1. The owner only records it, so the attribute is set
    // by hand below to make the next press ask for 0.
    power->mouseDown(event(power, 10, 10, kLeft));
    object_attr_setlong(mixer, S("started"), 1);
    power->mouseDown(event(power, 10, 10, kLeft));
    EXPECT_EQ(g_heard, (std::vector<std::string>{"audiopower 1", "audiopower 0"}));

    juce::Colour audio, local;
    jcolor_getjucecolor(S("audiocolor"), audio);
    jcolor_getjucecolor(S("local_audiocolor"), local);
    EXPECT_EQ(power->iconColour(), audio);
    // The local colour needs both attributes: audio running and the patcher exclusive. Stopping
    // the audio below, with the patcher still exclusive, takes the colour away again.
    object_attr_setlong(mixer, S("exclusivepatcher"), 1);
    EXPECT_EQ(power->iconColour(), local) << "the patcher's audio is its own";
    object_attr_setlong(mixer, S("started"), 0);
    EXPECT_NE(power->iconColour(), local);
}

// The views the calendar button asked to toggle, and the state of today it shows.
std::vector<object *> g_toggled;
// The hooks' lambdas capture nothing, so what they record and what they answer is kept in
// variables out here.
long g_todaystate = 0;

TEST_F(GuiToolbarControls, TheCalendarButtonTogglesTheWindowOfTheActiveViewAndColoursToday)
{
    // In order: the toggle, which records the view it is given, a second hook that answers 0, and
    // the state of today as the test sets it.
    const t_toolbarcalendar_hooks hooks{[](object *v) -> long {
                                            g_toggled.push_back(v);
                                            return 1;
                                        },
                                        [](object *) -> long { return 0; }, [] { return g_todaystate; }};
    toolbarcalendar_sethooks(&hooks);
    g_toggled.clear();
    open();
    auto *button = control<ToolbarCalendarComponent>(Position::top, "calendarcontrol");
    ASSERT_NE(button, nullptr);
    button->mouseDown(event(button, 10, 10, kRight));
    button->mouseDown(event(button, 10, 10, kLeft | kAlt));
    EXPECT_TRUE(g_toggled.empty()) << "the edit click and an Alt press leave the window alone";
    button->mouseDown(event(button, 10, 10, kLeft));
    EXPECT_EQ(g_toggled, std::vector<object *>{view});

    // Today's cell: the last day drawn in today's colour once today has a completion.
    t_datetime now{};
    systime_datetime(&now);
    long weekday = 0, prev = 0, days = 0;
    calendargrid_firstdayofmonth(now.year, now.month, &weekday, &prev, &days);
    // Days are numbered from the grid's first cell. With the month starting in column 3, the 15th
    // is cell 3 + 15 - 1 = 17.
    const long cell = calendargrid_firstcolumn(weekday, sysdateformat_getfirstweekday()) + now.day - 1;
    // Cells are 3 pixels apart across and 4 down, starting 10 left of and 9 above the middle. Cell
    // 17 is column 3 of row 2, so its pixel is 1 left of and 1 above the middle.
    const int x = button->getWidth() / 2 - 10 + 3 * int(cell % 7),
              y = button->getHeight() / 2 - 9 + 4 * int(cell / 7);
    // A fully opaque colour, so the pixel drawn can be compared exactly.
    const juce::Colour success(0xff10c040);
    const jrgba on{success.getFloatRed(), success.getFloatGreen(), success.getFloatBlue(), 1};
    jcolor_new(S("calendar_success"), &on, &on, 0, nullptr, nullptr);
    ruvtest::run_loop(100);
    // Checked on its own, so that a window that failed to become active is not mistaken for a
    // wrong colour below.
    ASSERT_TRUE(button->isToolbarActive()) << "the test window is the active one";
    g_todaystate = 2;
    const juce::Image drawn = button->createComponentSnapshot(button->getLocalBounds());
    ruvtest::write_picture(drawn, "toolbarcalendar_button.png");
    EXPECT_EQ(drawn.getPixelAt(x, y), success);
    g_todaystate = 0;
    // Drawn anew, since the earlier snapshot keeps the old state; the same pixel must lose the
    // colour when the state goes back to 0.
    EXPECT_NE(button->createComponentSnapshot(button->getLocalBounds()).getPixelAt(x, y), success);
    // The hooks are a local of this test, so they are withdrawn at its end.
    toolbarcalendar_sethooks(nullptr);
}

TEST_F(GuiToolbarControls, WithoutAMixerOwnerAudioPowerAndTheMeterStayIdle)
{
    open();
    auto *power = control<ToolbarAudioPowerComponent>(Position::top, "audiopowercontrol");
    auto *meter = control<ToolbarMeterSliderComponent>(Position::bottom, "outputmetercontrol");
    ASSERT_TRUE(power && meter);
    // A press with nobody to tell must pass without a message.
    power->mouseDown(event(power, 10, 10, kLeft));
    EXPECT_TRUE(g_heard.empty());
    auto *slider = reinterpret_cast<t_toolbarmeterslider *>(meter->getOwner());
    EXPECT_EQ(slider->mixerglobal, nullptr);
    EXPECT_EQ(slider->audiometer, nullptr);
    // The timer may fire with no audio meter to read; the level then stays at 0.
    meter->timerCallback();
    EXPECT_EQ(meter->getLevel(0), 0);
}

TEST_F(GuiToolbarControls, AnOwnerWithoutAUniqueNameGetsNoMixerObjects)
{
    // Here the owner exists but its unique name is null. The mixer objects are addressed by that
    // name, so the outcome is the same as with no owner at all.
    open(keep(new_mixerowner(nullptr)));
    auto *meter = control<ToolbarMeterSliderComponent>(Position::bottom, "outputmetercontrol");
    ASSERT_NE(meter, nullptr);
    auto *slider = reinterpret_cast<t_toolbarmeterslider *>(meter->getOwner());
    EXPECT_EQ(slider->mixerglobal, nullptr);
    EXPECT_EQ(slider->gaincontrol, nullptr);
}

TEST_F(GuiToolbarControls, ALongUniqueNameIsCutBetweenWholeCharactersForTheGainControl)
{
    std::string name;
    // Three-byte characters, so that a cut at an arbitrary byte would most likely leave a broken
    // one behind.
    for (int i = 0; i < 300; ++i) name += "\xE2\x82\xAC";  // 900 bytes of three-byte characters
    open(keep(new_mixerowner(name.c_str())));
    auto *meter = control<ToolbarMeterSliderComponent>(Position::bottom, "outputmetercontrol");
    ASSERT_NE(meter, nullptr);
    auto *slider = reinterpret_cast<t_toolbarmeterslider *>(meter->getOwner());
    ASSERT_NE(slider->gaincontrol, nullptr);
    long n = 0;
    atom *av = nullptr;
    ASSERT_EQ(mixer_standin_getroute(slider->mixerglobal, &n, &av), 0);
    // The route holds the owner's name, "audiooutput", "Output", "gaincontrol" and, last, the name
    // of the gain control.
    ASSERT_EQ(n, 5);
    const std::string gain = atom_getsym(av + 4)->name;
    // 166 characters of 3 bytes are 498, and ".OutputGain" adds 11, which makes 509; one more
    // character would make 512.
    EXPECT_EQ(gain.size(), 498u + 11u) << "166 whole characters and the suffix";
    // The last 14 bytes are one whole character of 3 and the suffix of 11, so a character split at
    // the cut would show here.
    EXPECT_EQ(gain.substr(gain.size() - 14), "\xE2\x82\xAC.OutputGain");
    EXPECT_EQ(atom_getsym(av)->name, name) << "the engine still hears the whole name";
}

TEST_F(GuiToolbarControls, TheViewHasTheFocusWhileItsCanvasHasItAndTheEditorsBottomToolbarShowsTheZoom)
{
    open();
    PatcherComponent *canvas = nullptr;
    object_method(view, S("patchercomponent"), &canvas);
    ASSERT_NE(canvas, nullptr);
    canvas->grabKeyboardFocus();
    // The answer comes back as a pointer-sized value: not null means the view has the focus. The
    // loop runs because a window gets its focus through X events.
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return object_method(view, S("hasfocus")) != nullptr; }));
    auto *search = control<ToolbarSearchBarComponent>(Position::top, "searchcontrol");
    ASSERT_NE(search, nullptr);
    // A JUCE component takes the keyboard focus only if it says it wants it.
    search->getField().getEditor().setWantsKeyboardFocus(true);
    search->getField().getEditor().grabKeyboardFocus();
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return object_method(view, S("hasfocus")) == nullptr; }));
    // Freed in the middle of the test to make room for a second window; the pointers are cleared
    // so that TearDown does not touch the old one if a check below fails.
    object_free(patcher);
    patcher = nullptr;
    view = nullptr;

    // Built by hand because open() would choose the fixture's toolbars, while this window is to
    // show those of the "patchereditor" id.
    patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    object_attr_setsym(patcher, S("toolbarid"), S("patchereditor"));
    view = jpatcher_vis(reinterpret_cast<jpatcher *>(patcher));
    ASSERT_NE(view, nullptr);
    object_method(view, S("getframecomponent"), &frame);
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(control<ToolbarViewZoomMenuComponent>(Position::bottom, "zoomcontrol"), nullptr);
}

TEST_F(GuiToolbarControls, TheMeterFollowsThePeaksAndItsKnobSetsTheGain)
{
    open(keep(new_mixerowner("patcher-7")));
    auto *meter = control<ToolbarMeterSliderComponent>(Position::bottom, "outputmetercontrol");
    ASSERT_NE(meter, nullptr);
    auto *slider = reinterpret_cast<t_toolbarmeterslider *>(meter->getOwner());
    ASSERT_TRUE(slider->mixerglobal && slider->gaincontrol && slider->audiometer);
    // A route as one line of text, so that it can be compared whole; an object that gives no route
    // yields an empty string.
    auto route = [](object *o) {
        long n = 0;
        atom *av = nullptr;
        mixer_standin_getroute(o, &n, &av);
        return atoms_text(n, av);
    };
    EXPECT_EQ(route(slider->mixerglobal), "patcher-7 audiooutput Output gaincontrol patcher-7.OutputGain");
    EXPECT_EQ(route(slider->audiometer), "patcher-7 audiooutput Output");
    EXPECT_EQ(meter->getValue(), 100) << "the stand-in's gain starts at 1";

    struct GainCase {
        double gain;
        int position;
    };
    // Gain 1 is 0 dB and sits at 100. The square root of 10 is +10 dB, the top position 127; a
    // gain of 4, about +12 dB, is held at 127 as well, and silence is 0.
    for (const GainCase &c : {GainCase{1.0, 100}, {std::sqrt(10.0), 127}, {4.0, 127}, {0.0, 0}}) {
        object_attr_setfloat(slider->gaincontrol, S("gain"), c.gain);
        EXPECT_EQ(meter->getValue(), c.position) << "gain " << c.gain;
    }

    struct PeakCase {
        std::vector<double> db;
        int left, right;
    };
    // Peaks are in dB. Exactly 0 shows as 100 and +10 as 127, while 0.001, just above 0, already
    // shows as 104. Far below, at -200, the level is 0, and a single peak leaves the right channel
    // at 0.
    for (const PeakCase &c : {PeakCase{{0.0, 10.0}, 100, 127}, {{-200.0, 0.001}, 0, 104}, {{0.0}, 100, 0}}) {
        std::vector<atom> av(c.db.size());
        for (size_t i = 0; i < c.db.size(); ++i) atom_setfloat(&av[i], c.db[i]);
        object_attr_setvalueof(slider->audiometer, S("peakvalue"), static_cast<long>(av.size()), av.data());
        // The new peaks reach the levels when the timer runs, so each case calls it before
        // looking.
        meter->timerCallback();
        EXPECT_EQ(meter->getLevel(0), c.left) << c.db[0];
        EXPECT_EQ(meter->getLevel(1), c.right) << c.db[0];
    }

    // A press near the top is full gain, at the bottom edge silence; a double click and
    // an alt-click go back to 0 dB; the edit menu's click moves nothing.
    const float h = static_cast<float>(meter->getHeight());
    meter->mouseDown(event(meter, 10, 5, kLeft));
    EXPECT_EQ(meter->getValue(), 127);
    EXPECT_NEAR(toolbarmeterslider_getgain(meter->getOwner()), std::sqrt(10.0), 1e-9);
    // The drag goes to the component's full height, its bottom edge, where the gain must be
    // exactly 0 and not merely small.
    meter->mouseDrag(event(meter, 10, h, kLeft));
    EXPECT_EQ(meter->getValue(), 0);
    EXPECT_EQ(toolbarmeterslider_getgain(meter->getOwner()), 0.0);
    // At this height the position alone would give 0, so 100 shows that the modifier decides and
    // not the place.
    meter->mouseDown(event(meter, 10, h, kLeft | kAlt));
    EXPECT_EQ(meter->getValue(), 100);
    // A click count of 2 near the top, where a single press gave 127 above; the value has to stay
    // at 100.
    meter->mouseDown(event(meter, 10, 5, kLeft, 2));
    EXPECT_EQ(meter->getValue(), 100);
    EXPECT_DOUBLE_EQ(toolbarmeterslider_getgain(meter->getOwner()), 1.0);
    // The same place with the right button: a press taken for the knob would move it to 127.
    meter->mouseDown(event(meter, 10, 5, kRight));
    EXPECT_EQ(meter->getValue(), 100);
}

TEST_F(GuiToolbarControls, TheAutosaveCheckBoxFollowsTheViewsOwnerAndTellsIt)
{
    open();
    auto *autosave = control<ToolbarAutosavesnapshotComponent>(Position::top, "autosavesnapshotcontrol");
    ASSERT_NE(autosave, nullptr);
    EXPECT_EQ(autosave->getCheckBox().getButtonText(), "Autosave Snapshot");
    ViewOwner *owner = keep(new_viewowner());
    // Written into the field directly, so the check box can learn of it only by asking the owner.
    owner->autosave = 1;
    object_attr_setobj(view, S("owner"), owner);
    EXPECT_TRUE(autosave->getCheckBox().getToggleState()) << "taken up with the view's new owner";
    owner->autosave = 0;
    // The owner's field changed without a word to anyone; this notification is what makes the
    // check box read it again.
    object_notify(owner, S("updateautosavesnapshotstate"), nullptr);
    EXPECT_FALSE(autosave->getCheckBox().getToggleState());
    EXPECT_TRUE(g_heard.empty()) << "refreshing tells the owner nothing";
    autosave->getCheckBox().triggerClick();
    // JUCE delivers a triggered click through the message loop, so nothing is heard until the loop
    // has run.
    ruvtest::run_loop(50);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"setautosavesnapshotstate 1"}));
}

TEST_F(GuiToolbarControls, TheSearchFieldSearchesThroughTheOwnerOrOpensTheBrowserSearch)
{
    open();
    auto *search = control<ToolbarSearchBarComponent>(Position::top, "searchcontrol");
    ASSERT_NE(search, nullptr);
    juce::TextEditor &editor = search->getField().getEditor();
    // Without an owner typing searches nothing; Return opens the browser on the text.
    // The editor tells its listeners of a change once the loop runs.
    editor.setText("a b", true);
    ruvtest::run_loop(30);
    EXPECT_TRUE(g_heard.empty());
    search->textEditorReturnKeyPressed(editor);
    // The text follows "#search/" in percent encoding, so the space of "a b" becomes %20.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"unibrowser #search/a%20b"}));

    // A long paste reaches the browser whole, every character encoded.
    g_heard.clear();
    juce::String long_text;
    // Each of these characters is two bytes in UTF-8 and six letters once encoded, so the 1000 of
    // them make an address of 6000 letters.
    for (int i = 0; i < 1000; ++i) long_text << juce::String::fromUTF8("\xC3\xA9");
    // Set without telling the listeners, which leaves Return as the one event under test.
    editor.setText(long_text, false);
    search->textEditorReturnKeyPressed(editor);
    ASSERT_EQ(g_heard.size(), 1u);
    const std::string address = g_heard[0].substr(std::string("unibrowser #search/").size());
    std::string whole;
    for (int i = 0; i < 1000; ++i) whole += "%C3%A9";
    EXPECT_EQ(address, whole);

    // With an owner that searches, every change and Return search the whole text.
    g_heard.clear();
    ViewOwner *owner = keep(new_viewowner());
    object_attr_setobj(view, S("owner"), owner);
    editor.setText("x", true);
    // Needed between the two texts: without it the first change would be reported after "xy" had
    // already replaced "x", and no search for "x" would be heard.
    ruvtest::run_loop(30);
    editor.setText("xy", true);
    ruvtest::run_loop(30);
    search->textEditorReturnKeyPressed(editor);
    // The third entry is Return, which searches again although the text has not changed.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"performsearch x", "performsearch xy", "performsearch xy"}));

    // A theme change recolours the field at once.
    juce::Colour before;
    // Colours are shared by the whole process, so the present one is remembered here and put back
    // at the end.
    jcolor_getjucecolor(S("toolbar_searchbar_background"), before);
    const jrgba red = {1, 0, 0, 1};
    jcolor_setcolor(S("toolbar_searchbar_background"), &red, nullptr);
    jcolor_setcolor(S("toolbar_enabled_off"), nullptr, nullptr);
    // Taken without running the loop in between, so the field must have the new colour as soon as
    // the colour call returns.
    const juce::Image shown = search->getField().createComponentSnapshot(search->getField().getLocalBounds());
    EXPECT_EQ(shown.getPixelAt(shown.getWidth() / 2, shown.getHeight() / 2).getRed(), 255);
    const jrgba back = {before.getFloatRed(), before.getFloatGreen(), before.getFloatBlue(),
                        before.getFloatAlpha()};
    jcolor_setcolor(S("toolbar_searchbar_background"), &back, nullptr);
}

TEST_F(GuiToolbarControls, TheZoomMenuShowsTheViewsZoomAndSetsTheChosenOne)
{
    ruvtest::XInput x;
    ASSERT_TRUE(x.ok());
    open();
    auto *zoom = control<ToolbarViewZoomMenuComponent>(Position::bottom, "zoomcontrol");
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->getShownText(), "100%");
    EXPECT_EQ(zoom->getItems().size(), 9u);
    // 133.7 percent, which the menu shows rounded as 134%.
    patcherview_set_zoomfactor(view, 1.337);
    EXPECT_EQ(zoom->getShownText(), "134%");
    EXPECT_EQ(zoom->getSelectedIndex(), -1) << "a zoom off the table marks no item";
    patcherview_set_zoomfactor(view, 0.75);
    EXPECT_EQ(zoom->getShownText(), "75%");
    // Indexes start at 0, so 75% is the third item.
    EXPECT_EQ(zoom->getSelectedIndex(), 2);

    // The right button opens no menu.
    zoom->mouseDown(event(zoom, 10, 10, kRight));

    // Choosing 200% (the seventh item) zooms the view.
    std::atomic<long> highlighted{0};
    // Reports the id of the item under the pointer, so the driver need not know how high the rows
    // are.
    jpopupmenu_setitemcallback([](void *data, const char *, long id, long, long, long,
                                  void *) { static_cast<std::atomic<long> *>(data)->store(id); },
                               &highlighted);
    // Made before the press, so that the menu's window is seen when it appears.
    const ruvtest::MenuWindowWatch watch;
    // A second thread moves the pointer, because this one is busy inside mouseDown while the menu
    // is open.
    std::thread driver([&] {
        const juce::Rectangle<int> m = watch.wait();
        // Goes down in steps of 2 pixels until the seventh item reports itself, or stops at the
        // menu's lower edge if it does not. The pause after each move gives the menu time to
        // answer.
        for (int y = m.getY() + 2; y < m.getBottom() && highlighted != 7; y += 2) {
            x.move(m.getCentreX(), y);
            std::this_thread::sleep_for(15ms);
        }
        std::this_thread::sleep_for(200ms);
        x.button(1, true);
        std::this_thread::sleep_for(60ms);
        x.button(1, false);
    });
    zoom->mouseDown(event(zoom, 10, 10, kLeft));
    driver.join();
    // The callback holds the address of a local variable, so it is taken out once the driver is
    // done.
    jpopupmenu_setitemcallback(nullptr, nullptr);
    juce::ModifierKeys::getCurrentModifiersRealtime();
    EXPECT_DOUBLE_EQ(object_attr_getfloat(view, S("zoomfactor")), 2.0);
    // The view has its new zoom already; the menu's text may follow a little later, hence the
    // wait.
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return zoom->getShownText() == "200%"; }));
}

TEST_F(GuiToolbarControls, TheTransportRingLightsTheBeatAndItsClockWaitsForTheNextBoundary)
{
    open();
    auto *transport = control<ToolbarTransportComponent>(Position::bottom, "transportcontrol");
    ASSERT_NE(transport, nullptr);
    auto *x = reinterpret_cast<t_toolbartransport *>(transport->getOwner());
    ASSERT_NE(x->transport, nullptr);
    itm *t = x->transport;
    itm_pause(t);
    // Moves the transport from wherever an earlier use left it back to tick 0, so that beat
    // positions below are counted from the start of a bar.
    itm_seek(t, itm_getticks(t), 0);
    itm_settimesignature(t, 3, 4);
    EXPECT_EQ(transport->getTimeSigNumerator(), 3);

    // The edit menu's click and an alt-click start nothing; a click does.
    transport->mouseDown(event(transport, 10, 10, kRight));
    transport->mouseDown(event(transport, 10, 10, kLeft | kAlt));
    EXPECT_FALSE(transport->isPlaying());

    // Half-way through the first beat: the first tick waits for the next boundary.
    const double beat = 480.0;
    // A beat is 480 ticks here, so this is tick 240.
    itm_seek(t, itm_getticks(t), beat / 2);
    transport->mouseDown(event(transport, 10, 10, kLeft));
    EXPECT_TRUE(transport->isPlaying());
    EXPECT_TRUE(clock_isset(x->clock)) << "the start sets the clock to fire at once";
    // The clock's function is called directly instead of running the scheduler, which lets the
    // test look at the time it sets next.
    toolbartransport_tick(transport->getOwner());
    double now = 0;
    scheduler_gettime(clock_getscheduler(x->clock), &now);
    // The beat's length in milliseconds comes from the transport's own tempo. If it is 500, the
    // next tick must be more than 150 and at most 251 milliseconds away.
    const double due = clock_getnominaltime(x->clock), full = itm_tickstoms(t, beat);
    ASSERT_TRUE(clock_isset(x->clock));
    EXPECT_LE(due - now, full / 2 + 1) << "at most half a beat away";
    // The 100 milliseconds allow for the transport running on between the press and this reading.
    EXPECT_GT(due - now, full / 2 - 100) << "not at once";
    // Once the transport stopped, the next tick ends the chain.
    itm_pause(t);
    // The clock set by the tick before is cleared, so the check below sees only what the next tick
    // does.
    clock_unset(x->clock);
    toolbartransport_tick(transport->getOwner());
    EXPECT_FALSE(clock_isset(x->clock));

    // In 3/4, beat 2 lights the ring from 120 to 240 degrees.
    itm_pause(t);
    // Tick 600, a quarter into the second beat. That leaves 360 ticks to take the snapshot before
    // the third beat begins.
    itm_seek(t, itm_getticks(t), beat * 1.25);
    itm_resume(t);
    EXPECT_EQ(transport->currentBeat(), 2);
    const juce::Image image = transport->createComponentSnapshot(transport->getLocalBounds());
    itm_pause(t);
    ruvtest::write_picture(image, "toolbar_transport_3_4.png");
    juce::Colour ring = juce::Colours::grey, on, lit;
    transport->getDisabledColor(ring);
    transport->getEnabledColors(on, lit);
    const float cx = transport->getWidth() * 0.5f, cy = transport->getHeight() * 0.5f;
    // Reads the pixel on a circle of radius 9.5 around the middle, with 0 degrees at the top and
    // going clockwise; 180 is straight below the centre.
    auto at = [&](double degrees) {
        const double r = degrees * 3.141592653589793 / 180.0;
        return image.getPixelAt(juce::roundToInt(cx + 9.5 * std::sin(r)),
                                juce::roundToInt(cy - 9.5 * std::cos(r)));
    };
    // In 3/4 each beat has 120 degrees, and 60, 180 and 300 are the middles of the three arcs,
    // well away from their ends.
    EXPECT_EQ(at(180).getRed(), lit.getRed()) << "the beat's arc";
    EXPECT_EQ(at(180).getBlue(), lit.getBlue());
    EXPECT_EQ(at(60).getRed(), ring.getRed()) << "the ring of the first beat";
    EXPECT_EQ(at(300).getBlue(), ring.getBlue()) << "the ring of the third beat";
}

TEST_F(GuiToolbarControls, TheSnapshotMenuListsRestoresAndAddsSnapshots)
{
    open();
    // The menu is an ordinary box in the patcher here, not a toolbar item, so control() cannot
    // find it; its component is asked of the view below.
    object *box = newobject_sprintf(patcher, "@ruvclass toolbarsnapshotmenu @patching_rect 20 20 120 20");
    ASSERT_NE(box, nullptr);
    // The view makes the component for the new box while the loop runs.
    ruvtest::run_loop(100);
    juce::Component *shown = nullptr;
    object_method(view, S("getcontainedcomponent"), box, &shown);
    auto *menu = dynamic_cast<ToolbarSnapshotMenuComponent *>(shown);
    ASSERT_NE(menu, nullptr);

    // No snapshots: only "New...", which adds one under the proposed name.
    Snapshots *none = keep(new_snapshots(0, 0));
    object_attr_setobj(box, S("snapshotobject"), none);
    ASSERT_EQ(menu->getItems().size(), 1u);
    EXPECT_EQ(menu->getItems()[0].text, "New...");
    // A negative value, which no snapshot's index can equal.
    EXPECT_EQ(menu->getItems()[0].value, -99);
    g_heard.clear();
    // The method takes a plain integer, passed in a pointer-sized argument.
    object_method(box, S("itemselected"), reinterpret_cast<void *>(static_cast<intptr_t>(-99)));
    // The index 0 and the name proposed for it arrive together, and the context has to name the
    // snapshot object as its source.
    EXPECT_EQ(g_heard, (std::vector<std::string>{"addsnapshot 0 proposed after 0 (ui 772)"}));

    // Three snapshots, the second current; choices restore, those past 9,999 nothing.
    Snapshots *three = keep(new_snapshots(3, 1));
    object_attr_setobj(box, S("snapshotobject"), three);
    // The three snapshots and the "New..." item.
    ASSERT_EQ(menu->getItems().size(), 4u);
    EXPECT_EQ(menu->getShownText(), "snap 1");
    g_heard.clear();
    // 10000 lies in the middle so that the following 9999 shows the refusal did not stop later
    // choices.
    for (long v : {2L, 10000L, 9999L})
        object_method(box, S("itemselected"), reinterpret_cast<void *>(static_cast<intptr_t>(v)));
    EXPECT_EQ(g_heard, (std::vector<std::string>{"restore 2", "restore 9999"}));

    // A list that changed is read again; more than 10,000 are listed up to 10,000.
    three->count = 20000;
    three->current = 5;
    // The fields were changed behind the menu's back; this message is what makes it read the list
    // again.
    object_notify(three, S("snapshotlistchanged"), nullptr);
    // 10,000 snapshots and the "New..." item, out of the 20,000 claimed.
    EXPECT_EQ(menu->getItems().size(), 10001u);
    EXPECT_EQ(menu->getShownText(), "snap 5");
    // The box lets go of the object before TearDown frees what the test kept.
    object_attr_setobj(box, S("snapshotobject"), nullptr);
}

}  // namespace
