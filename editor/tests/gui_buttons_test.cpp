// The close button and the SVG button under the private X server: the close button's
// circle and cross at two sizes and its clicks reaching the box as "click" and its
// listeners as "mousedown"; the SVG button's remap lists as messages and attributes,
// the colours it paints for each mouse and toggle state, its notifications, and one
// component per view that goes with its view. Pictures go to pictures/ in the build
// tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "box_view_support.h"
#include "console_capture.h"
#include "gui_display.h"
#include "objects/ui/uiboxes.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/components/closebutton_component.h"
#include "patcher/view/components/svgbutton_component.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jcolor.h"
#include "ruv/jsvg.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

using namespace editortest;
namespace fs = std::filesystem;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// An attached object that records the notifications its subject sends.
struct Hearer {
    object ob;
    std::vector<std::string> *heard;
};

void hearer_notify(Hearer *x, symbol *, symbol *message, void *, void *)
{
    if (message != S("attr_modified")) x->heard->push_back(message->name);
}

void hearer_free(Hearer *x)
{
    delete x->heard;
}

Hearer *new_hearer(object *subject)
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("buttonstest_hearer", nullptr, reinterpret_cast<method>(hearer_free),
                                sizeof(Hearer), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(hearer_notify), "notify", atomtype_cant, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto *h = static_cast<Hearer *>(object_alloc(c));
    h->heard = new std::vector<std::string>();
    object_attach_byptr(h, subject);
    return h;
}

void set_theme(const char *name, juce::Colour c)
{
    const jrgba on{c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha()};
    jcolor_new(S(name), &on, &on, 0, nullptr, nullptr);
}

class GuiButtons : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        editorboxes_initclass();
        set_theme("toolbar_enabled_off", kCircle);
        set_theme("toolbar_background_active", kCross);
    }
    const juce::Colour kCircle{0xff3050a0}, kCross{0xfff0f0f0};
};

}  // namespace

TEST_F(GuiButtons, TheCloseButtonDrawsItsCrossInsetByAThirdOfTheWidth)
{
    struct Case {
        int w, h;
        const char *picture;
        juce::Point<int> cross, circle;  // a point on the cross, one inside the circle off it
    };
    const Case cases[] = {
        {13, 13, "close_button_13", {4, 4}, {6, 2}},
        {20, 10, "close_button_20x10", {10, 5}, {3, 5}},
    };
    for (const Case &c : cases) {
        CloseButton button("close");
        button.setSize(c.w, c.h);
        const juce::Image image = snapshot(&button, c.picture);
        const juce::Colour cross = image.getPixelAt(c.cross.x, c.cross.y);
        EXPECT_GT(cross.getRed(), 150) << c.picture << ": the cross is light";
        EXPECT_EQ(image.getPixelAt(c.circle.x, c.circle.y), kCircle) << c.picture;
        EXPECT_EQ(image.getPixelAt(0, 0), juce::Colours::white) << c.picture << ": outside the circle";
    }
    // Hovering and pressing do not change the look.
    CloseButton button("close");
    button.setSize(13, 13);
    juce::Image plain(juce::Image::ARGB, 13, 13, true), pressed(juce::Image::ARGB, 13, 13, true);
    {
        juce::Graphics g(plain);
        button.paintButton(g, false, false);
    }
    {
        juce::Graphics g(pressed);
        button.paintButton(g, true, true);
    }
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 13; ++x) ASSERT_EQ(plain.getPixelAt(x, y), pressed.getPixelAt(x, y));
}

TEST_F(GuiButtons, ACloseButtonClickReachesTheBoxAndItsListenersAsMousedown)
{
    ShownPatcher shown(true);
    object *box = shown.box("@ruvclass closebutton");
    ASSERT_NE(box, nullptr);
    BoxComponent *bc = shown.component(box);
    ASSERT_NE(bc, nullptr);
    auto *button = dynamic_cast<CloseButton *>(bc->getContainedComponent());
    ASSERT_NE(button, nullptr) << "the view holds the box's button";
    Hearer *hearer = new_hearer(box);
    button->triggerClick();
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return !hearer->heard->empty(); }, 2000));
    EXPECT_EQ(*hearer->heard, std::vector<std::string>{"mousedown"});

    // A second owner replaces the first: one click, one "click", to the second.
    object *other = shown.box("@ruvclass closebutton");
    Hearer *second = new_hearer(other);
    button->setOwner(other);
    hearer->heard->clear();
    button->triggerClick();
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return !second->heard->empty(); }, 2000));
    EXPECT_EQ(*second->heard, std::vector<std::string>{"mousedown"});
    EXPECT_TRUE(hearer->heard->empty());

    // The view goes with its button; the box lives on and frees cleanly.
    shown.closeView();
    object_method(box, S("click"));
    EXPECT_EQ(hearer->heard->size(), 1u);
    object_free(second);
    object_free(hearer);
}

// ---- the SVG button ----------------------------------------------------------------------

namespace {

// A 10 × 10 icon: a white ground with a black square inside and a grey square.
const char *kIcon = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">
<rect x="0" y="0" width="10" height="10" fill="#ffffff"/>
<rect x="2" y="2" width="3" height="3" fill="#000000"/>
<rect x="6" y="6" width="3" height="3" fill="#808080"/>
</svg>)";

class GuiSvgButton : public GuiButtons {
protected:
    void SetUp() override
    {
        GuiButtons::SetUp();
        if (IsSkipped()) return;
        folder_ = fs::path(getenv("HOME")) / "icons";
        fs::create_directories(folder_);
        std::ofstream(folder_ / "testicon.svg") << kIcon;
        char sys[MAX_PATH_CHARS];
        std::snprintf(sys, sizeof sys, "%s", folder_.c_str());
        path_frompathname(sys, &path_, nullptr);
        ASSERT_NE(path_, 0);
        path_addpath(path_, 0, 0);
        shown = std::make_unique<ShownPatcher>(true);
        box = shown->box("@ruvclass svgcolor @patching_rect 0. 0. 40. 40. @filename testicon.svg");
        ASSERT_NE(box, nullptr);
        BoxComponent *bc = shown->component(box);
        ASSERT_NE(bc, nullptr);
        button = dynamic_cast<SvgButtonComponent *>(bc->getContainedComponent());
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->hasDrawing());
    }
    void TearDown() override
    {
        shown.reset();
        if (path_) path_remove(PATH_LIST_SEARCH, path_, 0);
        jsvg_uncache_drawable(S("testicon.svg"));
    }

    void message(const char *selector, std::vector<double> values)
    {
        std::vector<atom> av(values.size());
        for (size_t i = 0; i < values.size(); ++i) atom_setfloat(&av[i], values[i]);
        object_method_typed(box, S(selector), static_cast<long>(av.size()), av.data(), nullptr);
    }
    // The list as "source>destination" of the reds, greens and blues (0 or 1 each).
    std::string list(long index)
    {
        long count = -1;
        jrgba src[8], dst[8];
        object_method(box, S("getremap"), reinterpret_cast<void *>(index), &count, src, dst);
        std::string out;
        auto rgb = [](const jrgba &c) {
            return std::to_string((int)c.red) + std::to_string((int)c.green) + std::to_string((int)c.blue) +
                   std::to_string((int)c.alpha);
        };
        for (long i = 0; i < count; ++i) out += (i ? " " : "") + rgb(src[i]) + ">" + rgb(dst[i]);
        return out;
    }
    // The colour of the black square's middle as painted now.
    juce::Colour square(const char *picture = nullptr)
    {
        button->setSize(40, 40);
        const juce::Image image = picture ? snapshot(button, picture) : [&] {
            juce::Image i(juce::Image::ARGB, 40, 40, true);
            juce::Graphics g(i);
            g.fillAll(juce::Colours::white);
            button->paintEntireComponent(g, true);
            return i;
        }();
        return image.getPixelAt(14, 14);
    }
    juce::MouseEvent event()
    {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {5, 5}, {}, 1.0f, 0, 0, 0,
                                0, button, button, juce::Time::getCurrentTime(), {5, 5},
                                juce::Time::getCurrentTime(), 1, false);
    }

    fs::path folder_;
    short path_ = 0;
    std::unique_ptr<ShownPatcher> shown;
    object *box = nullptr;
    SvgButtonComponent *button = nullptr;
};

const std::vector<double> kBlackToBlue{0, 0, 0, 1, 0, 0, 1, 1}, kBlackToRed{0, 0, 0, 1, 1, 0, 0, 1},
    kBlackToGreen{0, 0, 0, 1, 0, 1, 0, 1};

}  // namespace

TEST_F(GuiSvgButton, RemapMessagesAndAttributesChangeTheirLists)
{
    struct Step {
        const char *selector;
        std::vector<double> values;
        long list;
        const char *expected;
    };
    const Step steps[] = {
        {"remap_on", {0, 0, 0, 1, 1, 0, 0, 1}, 3, "0001>1001"},
        {"remap_on", {0, 0, 0, 1, 0, 0, 1, 1}, 3, "0001>0011"},  // same source: replaced
        {"remap_on", {1, 1, 1, 1, 0, 1, 0, 1}, 3, "0001>0011 1111>0101"},
        {"remap_off", {0, 0, 0, 1}, 4, ""},  // too few atoms: nothing changes
        {"remap_global", {1, 1, 1, 1, 1, 1, 1, 0}, 0, "1111>1110"},
    };
    ConsoleCapture capture;
    for (const Step &s : steps) {
        message(s.selector, s.values);
        EXPECT_EQ(list(s.list), s.expected) << s.selector;
    }
    EXPECT_EQ(capture.texts(1), std::vector<std::string>{"remap_off requires 8 arguments"});

    // The attributes change the first pair's destination, from transparent black on a
    // fresh list; any other count of values is ignored.
    message("mouseover_remap", {0, 1, 1, 1});
    EXPECT_EQ(list(1), "0000>0111");
    message("mouseover_remap", {1, 0, 0, 1});
    EXPECT_EQ(list(1), "0000>1001");
    message("mouseover_remap", {1, 1, 1});
    EXPECT_EQ(list(1), "0000>1001");
    message("on_remap", {1, 0, 1, 1});
    EXPECT_EQ(list(3), "0001>1011 1111>0101");
    double got[4] = {};
    object_attr_getdouble_array(box, S("off_remap"), 4, got);
    EXPECT_EQ(std::vector<double>(got, got + 4), (std::vector<double>{1, 0, 1, 1})) << "the last colour set";

    // Eight pairs at most; a ninth is ignored.
    for (int i = 0; i < 9; ++i) message("remap_mousedown", {0, 0, i / 10.0, 1, 1, 1, 1, 1});
    long count = 0;
    object_method(box, S("getremap"), reinterpret_cast<void *>(2L), &count, nullptr, nullptr);
    EXPECT_EQ(count, 8);

    // "clear" with a list name empties that list; alone, all five.
    atom which;
    atom_setsym(&which, S("remap_global"));
    object_method_typed(box, S("clear"), 1, &which, nullptr);
    EXPECT_EQ(list(0), "");
    EXPECT_NE(list(3), "");
    atom_setsym(&which, S("remap_nothing"));
    object_method_typed(box, S("clear"), 1, &which, nullptr);
    EXPECT_NE(list(3), "");
    object_method_typed(box, S("clear"), 0, nullptr, nullptr);
    for (long i = 0; i < 5; ++i) EXPECT_EQ(list(i), "") << i;
}

TEST_F(GuiSvgButton, EachMouseAndToggleStatePaintsItsOwnColours)
{
    EXPECT_EQ(square("svg_button_plain"), juce::Colours::black);
    message("remap_mouseover", kBlackToBlue);
    EXPECT_EQ(square(), juce::Colours::black) << "not over: no mouse-over colours";
    button->mouseEnter(event());
    EXPECT_EQ(square("svg_button_over"), juce::Colours::blue);
    button->mouseDown(event());
    EXPECT_EQ(square(), juce::Colours::blue)
        << "pressing keeps the mouse-over look without a mouse-down list";
    message("remap_mousedown", kBlackToRed);
    EXPECT_EQ(square("svg_button_down"), juce::Colours::red);
    button->mouseUp(event());
    button->mouseExit(event());
    EXPECT_EQ(square(), juce::Colours::black);

    // Toggle mode with an empty on list and an off list: the off colours in both states.
    object_attr_setlong(box, S("togglemode"), 1);
    message("remap_off", kBlackToGreen);
    EXPECT_EQ(square(), juce::Colours::lime);
    button->mouseDown(event());
    button->mouseUp(event());
    EXPECT_EQ(button->getState(), 1) << "a click flips the component's state";
    button->mouseExit(event());
    EXPECT_EQ(square(), juce::Colours::lime);
    message("remap_on", kBlackToRed);
    EXPECT_EQ(square("svg_button_on"), juce::Colours::red);

    // "int" sets the state; the global list applies under every state list.
    object_method(box, S("int"), reinterpret_cast<void *>(0L));
    EXPECT_EQ(button->getState(), 0);
    EXPECT_EQ(square(), juce::Colours::lime);
    message("remap_global", {0.49804, 0.49804, 0.49804, 1, 1, 0, 1, 1});  // #7f7f7f, next to the grey
    message("remap_global", {1, 1, 1, 1, 1, 1, 0, 1});                    // the white ground to yellow
    button->setSize(40, 40);
    juce::Image image(juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g(image);
        button->paintEntireComponent(g, true);
    }
    EXPECT_EQ(image.getPixelAt(14, 14), juce::Colours::lime) << "the off list over the global one";
    EXPECT_EQ(image.getPixelAt(4, 35), juce::Colours::yellow);
    EXPECT_EQ(image.getPixelAt(30, 30), juce::Colours::grey) << "colour matching is exact";
}

TEST_F(GuiSvgButton, TheBoxHearsTheMouseAndKeepsOneComponentPerView)
{
    Hearer *hearer = new_hearer(box);
    button->mouseEnter(event());
    button->mouseDown(event());
    button->mouseUp(event());
    button->mouseExit(event());
    EXPECT_EQ(*hearer->heard, (std::vector<std::string>{"mouseenter", "mousedown", "mouseup", "mouseleave"}));

    // A second view of the same patcher gets a component of its own; the first view's
    // going leaves the second one's working.
    atom av[2];
    atom_setobj(av, shown->patcher());
    atom_setsym(av + 1, S(""));
    auto *second = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
    ASSERT_NE(second, nullptr);
    juce::Component *other = nullptr;
    object_method(second, S("getcontainedcomponent"), box, &other);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, button);
    shown->closeView();
    object_method(box, S("int"), reinterpret_cast<void *>(1L));
    EXPECT_EQ(static_cast<SvgButtonComponent *>(other)->getState(), 1);
    object_attr_setsym(box, S("filename"), S("nosuchicon.svg"));
    EXPECT_FALSE(static_cast<SvgButtonComponent *>(other)->hasDrawing()) << "a missing file draws nothing";
    object_free(second);
    object_free(hearer);
}

TEST_F(GuiSvgButton, PulsingSwingsTheOpacityBetweenHalfAndWhole)
{
    object_method(box, S("pulsate"), reinterpret_cast<void *>(1L));
    float lowest = 1.0f, highest = 0.0f;
    ruvtest::run_loop_until(
        [&] {
            lowest = std::min(lowest, button->getOpacity());
            highest = std::max(highest, button->getOpacity());
            return lowest < 0.56f && highest > 0.9f && button->getOpacity() > 0.9f;
        },
        5000);
    EXPECT_LT(lowest, 0.56f);
    EXPECT_GT(lowest, 0.44f);
    object_method(box, S("pulsate"), reinterpret_cast<void *>(0L));
    const float stopped = button->getOpacity();
    ruvtest::run_loop(150);
    EXPECT_EQ(button->getOpacity(), stopped) << "stopping keeps the opacity where it is";
}
