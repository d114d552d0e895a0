// A chooser in a patcher window under the launcher's private X server: its rows in
// alternating colours, the play buttons of a chooser linked to a recording "sfplay~"
// by a cord from its preview outlet, and the clicks on them that start, pause and
// switch rows. The picture goes to the build tree.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "browser/tests/support/recording_player.h"
#include "browser/views/chooser_internal.h"
#include "gui_display.h"
#include "patcher/view/patcher_component.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_json.h"

namespace {

using Lines = std::vector<std::string>;

symbol *S(const char *s)
{
    return gensym(s);
}

// Logs the messages a chooser's outlet sends.
struct Listener {
    object ob;
    std::vector<std::string> *log;
};

void listener_anything(Listener *l, symbol *s, long argc, atom *argv)
{
    std::string line = s->name;
    for (long i = 0; i < argc; ++i)
        line += " " + (atom_gettype(argv + i) == atomtype_long ? std::to_string(atom_getlong(argv + i))
                                                               : std::string(atom_getsym(argv + i)->name));
    l->log->push_back(line);
}

void listener_int(Listener *l, atom_long n)
{
    l->log->push_back(std::to_string(n));
}

ruvclass *listener_class()
{
    static ruvclass *c = [] {
        ruvclass *r = class_new("guichooser_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(r, reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(listener_anything)),
                        "anything", atomtype_gimme, 0);
        class_addmethod(r, reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(listener_int)), "int",
                        atomtype_long, 0);
        class_register(gensym("nobox"), r);
        return r;
    }();
    return c;
}

class GuiChooser : public testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
        jpatcher_api_init();
        internals_initclass();
        ruvtest::register_player("sfplay~");
        ruvtest::register_player("tzl.movie~");
        ruvtest::player_log().clear();
    }
    void TearDown() override
    {
        for (size_t i = 0; i < listeners_.size(); ++i) {
            outlet_rm(outlet_nth(&chooser_->b.ob, static_cast<long>(i)), listeners_[i]);
            object_free(listeners_[i]);
        }
        if (patcher_) object_free(patcher_);
        ruvtest::run_loop(50);
    }
    void open()
    {
        const char *json = R"({"patcher": {"rect": [60, 60, 320, 260], "boxes": [
            {"box": {"id": "ch", "ruvclass": "chooser", "patching_rect": [20, 20, 200, 120],
                     "fontname": "Arial", "fontsize": 12, "preview": 1,
                     "items": ["alpha.wav", ",", "beta.wav", ",", "gamma.wav"],
                     "bgcolor": [1, 1, 1, 1], "stripecolor": [0.8, 0.9, 1, 1],
                     "textcolor": [0.1, 0.1, 0.1, 1]}},
            {"box": {"id": "pl", "ruvclass": "newobj", "text": "sfplay~", "patching_rect": [20, 180, 60, 22]}}],
            "lines": [{"patchline": {"source": ["ch", 4], "destination": ["pl", 0]}}]}})";
        dictionary *d = ruvtest::dictionary_from_json(json);
        ASSERT_NE(d, nullptr);
        atom a;
        atom_setobj(&a, d);
        patcher_ = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
        object_free(d);
        ASSERT_NE(patcher_, nullptr);
        object *view = jpatcher_vis(patcher_);
        ASSERT_NE(view, nullptr);
        object_attr_setlong(view, S("locked"), 1);
        object_method(view, S("patchercomponent"), &canvas_);
        ASSERT_NE(canvas_, nullptr);
        ASSERT_TRUE(ruvtest::run_loop_until([&] { return canvas_->isShowing() && canvas_->getPeer(); }));
        chooser_ = reinterpret_cast<t_chooser *>(jbox_get_object(jpatcher_getboxfromid(patcher_, S("ch"))));
        player_ =
            reinterpret_cast<ruvtest::Player *>(jbox_get_object(jpatcher_getboxfromid(patcher_, S("pl"))));
        ASSERT_TRUE(chooser_ && player_);
        ASSERT_TRUE(ruvtest::run_loop_until([&] {
            canvas_->repaint();
            return chooser_->rowheight > 0 && jdataview_getnumrows(chooser_->dv) == 3;
        }));
        ruvtest::run_loop(100);
    }
    juce::Image snapshot()
    {
        canvas_->repaint();
        ruvtest::run_loop(100);
        return canvas_->createComponentSnapshot(canvas_->getLocalBounds());
    }
    // A click at the centre of a row's button, as the table view reports it.
    void click(long row)
    {
        const double h = chooser_->rowheight;
        const double m = static_cast<double>(chooser_->textmargin);
        jdataview_cellclick(chooser_->dv, S("list"), reinterpret_cast<void *>(static_cast<intptr_t>(row + 1)),
                            std::lround(m + 0.5 * h), std::lround(0.5 * h));
    }
    // The canvas point of a row's point (x, y), through the box's first row.
    static juce::Colour at(const juce::Image &image, double row, double h, double x, double y)
    {
        return image.getPixelAt(static_cast<int>(std::lround(20 + x)),
                                static_cast<int>(std::lround(20 + row * h + y)));
    }
    // How much darker than the row the square of a row's sign is, summed over its pixels.
    static double sign_ink(const juce::Image &image, double row, double h, double m)
    {
        const double d = 0.35 * h, side = h - 2 * d;
        const juce::Colour paper = at(image, row, h, 190, h / 2);
        double ink = 0;
        for (int y = static_cast<int>(std::floor(d)); y <= static_cast<int>(std::ceil(d + side)); ++y)
            for (int x = static_cast<int>(std::floor(m + d)); x <= static_cast<int>(std::ceil(m + d + side));
                 ++x)
                ink += paper.getBrightness() - at(image, row, h, x, y).getBrightness();
        return ink;
    }
    static bool near(juce::Colour c, double r, double g, double b)
    {
        const auto close = [](uint8_t have, double want) { return std::abs(have - want * 255) <= 12; };
        return close(c.getRed(), r) && close(c.getGreen(), g) && close(c.getBlue(), b);
    }

    // The log of what the index and item outlets send, in order.
    Lines &listen()
    {
        for (long outlet : {0L, 1L}) {
            auto *l = static_cast<Listener *>(object_alloc(listener_class()));
            l->log = &log_;
            outlet_add(outlet_nth(&chooser_->b.ob, outlet), l);
            listeners_.push_back(l);
        }
        return log_;
    }

    Lines log_;
    std::vector<Listener *> listeners_;
    jpatcher *patcher_ = nullptr;
    PatcherComponent *canvas_ = nullptr;
    t_chooser *chooser_ = nullptr;
    ruvtest::Player *player_ = nullptr;
};

TEST_F(GuiChooser, RowsStripeAndPlayButtonsStartPauseAndSwitch)
{
    open();
    ASSERT_EQ(chooser_->player, &player_->ob);
    EXPECT_EQ(ruvtest::player_log(), Lines{"__controller__"});
    const double h = chooser_->rowheight;
    const double m = static_cast<double>(chooser_->textmargin);
    {
        juce::Image image = snapshot();
        // Rows one and three in the stripe colour, row two in the background colour.
        EXPECT_TRUE(near(at(image, 0, h, 190, h / 2), 0.8, 0.9, 1)) << at(image, 0, h, 190, h / 2).toString();
        EXPECT_TRUE(near(at(image, 1, h, 190, h / 2), 1, 1, 1)) << at(image, 1, h, 190, h / 2).toString();
        EXPECT_TRUE(near(at(image, 2, h, 190, h / 2), 0.8, 0.9, 1)) << at(image, 2, h, 190, h / 2).toString();
        // No row plays yet: every button shows the same play triangle.
        EXPECT_NEAR(sign_ink(image, 0, h, m), sign_ink(image, 1, h, m), 0.5);
    }

    ruvtest::player_log().clear();
    click(1);
    EXPECT_EQ(ruvtest::player_log(), (Lines{"open beta.wav", "loop 0", "toggleplay"}));
    ruvtest::player_report(player_, 1, 0.25);
    {
        juce::Image image = snapshot();
        ruvtest::write_picture(image, "chooser_play_buttons.png");
        // The playing row shows a pause sign, whose two bars cover more of the sign's
        // square than the other rows' triangles.
        EXPECT_GT(sign_ink(image, 1, h, m), 1.4 * sign_ink(image, 2, h, m));
        // The ring's arc from angle 0 (its right-hand point) is drawn at full strength;
        // the rest of the ring, on the left, at half.
        const juce::Colour right = at(image, 1, h, m + 0.9 * h, 0.5 * h);
        const juce::Colour left = at(image, 1, h, m + 0.1 * h, 0.5 * h);
        EXPECT_LT(right.getBrightness(), left.getBrightness()) << right.toString() << " " << left.toString();
    }

    // Playing and under way: the same button pauses.
    ruvtest::player_log().clear();
    click(1);
    EXPECT_EQ(ruvtest::player_log(), Lines{"toggleplay"});
    // Another row's button stops the playing row and starts its own.
    ruvtest::player_log().clear();
    click(2);
    EXPECT_EQ(ruvtest::player_log(), (Lines{"toggleplay", "open gamma.wav", "loop 0", "toggleplay"}));
    // A click beside the button plays nothing.
    ruvtest::player_log().clear();
    jdataview_cellclick(chooser_->dv, S("list"), reinterpret_cast<void *>(static_cast<intptr_t>(1)),
                        std::lround(m + 3 * h), std::lround(0.5 * h));
    EXPECT_EQ(ruvtest::player_log(), Lines{});
}

// The table view reports every selection as the user's choice; those the box makes
// itself send nothing more.
TEST_F(GuiChooser, SelectionsTheBoxMakesAreSentOnce)
{
    open();
    Lines &log = listen();
    const struct {
        const char *message;
        long arg;
        Lines out;
    } cases[] = {
        {"set", 2, {}},      {"int", 1, {"beta.wav", "1"}},    {"next", -1, {"gamma.wav", "2"}},
        {"setprev", -1, {}}, {"prev", -1, {"alpha.wav", "0"}},
    };
    for (const auto &c : cases) {
        log.clear();
        atom a;
        atom_setlong(&a, c.arg);
        typedmess(&chooser_->b.ob, S(c.message), c.arg >= 0 ? 1 : 0, &a);
        ruvtest::run_loop(20);
        EXPECT_EQ(log, c.out) << c.message;
    }
    // A row the user picks is sent as a single click.
    log.clear();
    jdataview_selectrow(chooser_->dv, reinterpret_cast<void *>(3), 1);
    EXPECT_EQ(log, (Lines{"gamma.wav", "2"}));
}

TEST_F(GuiChooser, AMultipleSelectionSendsAtMost1024Rows)
{
    open();
    std::string all;
    for (int i = 0; i < 1500; ++i) all += std::string(i ? " , " : "") + "r" + std::to_string(i);
    long argc = 0;
    atom *argv = nullptr;
    atom_setparse(&argc, &argv, all.c_str());
    object_attr_setvalueof(chooser_, S("items"), argc, argv);
    sysmem_freeptr(argv);
    object_attr_setlong(chooser_, S("multiselect"), 1);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return jdataview_getnumrows(chooser_->dv) == 1500; }));
    Lines &log = listen();
    // Nothing selected: a choice sends nothing.
    typedmess(&chooser_->b.ob, S("bang"), 0, nullptr);
    EXPECT_EQ(log, Lines{});
    // Each row selected is reported as the user's choice; the last choice holds all 1,500.
    for (long r = 1; r <= 1500; ++r) jdataview_selectrow(chooser_->dv, reinterpret_cast<void *>(r), 0);
    log.clear();
    typedmess(&chooser_->b.ob, S("bang"), 0, nullptr);
    std::string want_items = "selecteditems", want_indices = "selectedindices";
    for (int i = 0; i < 1024; ++i) {
        want_items += " r" + std::to_string(i);
        want_indices += " " + std::to_string(i);
    }
    EXPECT_EQ(log, (Lines{want_items, want_indices}));
}

// A video player is asked for its state and banged for its frames while it plays;
// any other player reports its state itself and is never polled. Logical time moves
// only as the test runs the scheduler.
TEST_F(GuiChooser, OnlyVideoPlayersArePolledWhilePlaying)
{
    open();
    object *videobox = newobject_sprintf(reinterpret_cast<object *>(patcher_),
                                         "@ruvclass newobj @text tzl.movie~ @patching_rect 120 180 60 22");
    object *second = newobject_sprintf(reinterpret_cast<object *>(patcher_),
                                       "@ruvclass chooser @patching_rect 240 20 60 60");
    ASSERT_TRUE(videobox && second);
    auto *video = reinterpret_cast<ruvtest::Player *>(jbox_get_object(videobox));
    auto *other = reinterpret_cast<t_chooser *>(jbox_get_object(second));
    atom zero, clip;
    atom_setlong(&zero, 0);
    atom_setsym(&clip, S("clip.mov"));
    typedmess(&other->b.ob, S("append"), 1, &clip);
    ASSERT_NE(jpatcher_doconnectobj(patcher_, second, 4, videobox, 0), nullptr);
    ASSERT_EQ(other->player, &video->ob);
    // A new video player's state is read once.
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return video->asked == 1; }));
    scheduler *s = scheduler_getglobal();
    ASSERT_NE(s, nullptr);
    double t = 0;
    // One poll: the scheduler runs the poll's clock, the main thread its question. The
    // scheduler's own thread moves its time on meanwhile, so each step starts from the
    // time it has now: a clock set at a later "now" than a time read earlier is still due.
    const auto poll = [&](double ms) {
        const long asked = video->asked;
        scheduler_gettime_nocache(s, &t);
        t += ms;
        scheduler_run(s, t);
        return ruvtest::run_loop_until([&] { return video->asked > asked; }, 1000);
    };

    typedmess(&chooser_->b.ob, S("play"), 1, &zero);
    ruvtest::player_report(player_, 1, 0.1);
    const long audioasked = player_->asked;
    typedmess(&other->b.ob, S("play"), 1, &zero);
    EXPECT_EQ(ruvtest::player_log().back(), "toggleplay");
    video->state = 1;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(poll(34)) << i;
    EXPECT_EQ(video->bangs, 3);
    EXPECT_EQ(player_->bangs, 0);
    EXPECT_EQ(player_->asked, audioasked);

    // Stopped by the chooser, then found stopped by a poll: the polls end.
    typedmess(&other->b.ob, S("stop"), 0, nullptr);
    video->state = 0;
    EXPECT_TRUE(poll(34));
    const long asked = video->asked;
    scheduler_gettime_nocache(s, &t);
    t += 2000;
    scheduler_run(s, t);
    ruvtest::run_loop(50);
    EXPECT_EQ(video->asked, asked);
    EXPECT_EQ(video->bangs, 3);
}

}  // namespace
