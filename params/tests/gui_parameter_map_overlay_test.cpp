// The mapping overlay of a patcher window under the launcher's private X server: what
// it paints at zoom 1 and 2 (tint, focus outline, dashed candidates, the mark of a
// mapped box, the wash and the frame; pictures in pictures/), and what real clicks do
// (focus a parameter box, clear the focus, switch a candidate into a parameter as one
// undoable edit, open the box mapping menu).
#include <algorithm>
#include <cmath>
#include <string>

#include "gui_display.h"
#include "parameter_map_fixture.h"
#include "patcher/view/parameter_mapping_overlay.h"
#include "patcher/view/patcher_component.h"
#include "pictures.h"
#include "ruv/jbpatcher.h"
#include "ruv/jcommand.h"
#include "ruv/jmenu.h"
#include "ruv/undomanager.h"
#include "test_json.h"
#include "x_input.h"

namespace paramtest {

namespace {

// Erases the real function type so that functions with differing arguments can go into one class
// table. The compiler checks nothing after this cast, so the atomtype given beside each function
// has to fit its parameters.
template <class F>
method M(F f)
{
    return reinterpret_cast<method>(f);
}

// A value box with a range of its own: no parameter until switched into one.
struct Ranged {
    // Has to stay the first member: the same pointer is used as an object and, after a plain cast,
    // as a Ranged.
    object ob;
    // Found by the class through the byte offset that ranged_class registers, not by name.
    void *obex;
    // lo and hi are published as attributes under these names, and the class names the same two
    // attributes as its parameter range.
    double value, lo, hi;
};

// Null until ranged_class has finished; it serves both as the guard against registering twice and
// as the class that ranged_new allocates from.
ruvclass *g_ranged = nullptr;

// The default range 0 to 10 is written before the arguments are processed, so a lo or hi given
// with the box wins over it.
void *ranged_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<Ranged *>(object_alloc(g_ranged));
    if (!x) return nullptr;
    x->lo = 0;
    x->hi = 10;
    attr_args_process(x, static_cast<short>(argc), argv);
    return x;
}
// The class does not make itself a parameter, but a box can become one during a test, so its
// parameter state is released here.
void ranged_free(Ranged *x)
{
    object_parameter_free(reinterpret_cast<object *>(x));
}
// Hands the value out as a list of one float. The atom is obtained before anything is written, and
// -1 is returned if that fails.
long ranged_getvalueof(Ranged *x, long *ac, atom **av)
{
    char alloc = 0;
    if (atom_alloc_array(1, ac, av, &alloc) != 0) return -1;
    atom_setfloat(*av, x->value);
    return 0;
}
// Only the first atom counts. An empty list leaves the value as it was and still reports success,
// and nothing is clamped to lo and hi.
long ranged_setvalueof(Ranged *x, long ac, atom *av)
{
    if (ac > 0 && av) x->value = atom_getfloat(av);
    return 0;
}

// Called from the set-up of each overlay test but registers only once per process. It has to run
// before the first "pmorange" box is made, because ranged_new needs g_ranged.
void ranged_class()
{
    if (g_ranged) return;
    ruvclass *c =
        class_new("pmorange", M(ranged_new), M(ranged_free), sizeof(Ranged), nullptr, atomtype_gimme, 0);
    class_obexoffset_set(c, offsetof(Ranged, obex));
    class_addmethod(c, M(ranged_getvalueof), "getvalueof", atomtype_cant, 0);
    class_addmethod(c, M(ranged_setvalueof), "setvalueof", atomtype_cant, 0);
    class_addattr(c, attr_offset_new("lo", S("float64"), 0, nullptr, nullptr, offsetof(Ranged, lo)));
    class_addattr(c, attr_offset_new("hi", S("float64"), 0, nullptr, nullptr, offsetof(Ranged, hi)));
    class_register(S("box"), c);
    // Zeroed first, so the fields not set below are zero or null. The two symbols have to match
    // the attribute names added above.
    parameter_mappable_info info{};
    info.flags = PARAM_MAPPABLE_INT_RANGE | PARAM_MAPPABLE_HAS_SOURCE;
    info.source = PARAM_RANGE_MINMAX;
    info.first = S("lo");
    info.second = S("hi");
    class_parameter_mappable(c, &info);
    g_ranged = c;
}

// A rectangle in canvas units, independent of zoom and scrolling; at() and screen_centre() turn it
// into pixels.
struct Place {
    double x, y, w, h;
};
// The boxes do not overlap and leave gaps that the tests use: (200, 200) and (400, 300) lie
// outside all four, and x from 320 on is free for the embedded patcher, as kPlain ends at 300.
constexpr Place kLevel{40, 40, 80, 30}, kFine{180, 40, 80, 30}, kCandidate{40, 130, 120, 30},
    kPlain{220, 130, 80, 30};

// Compares each channel by itself, alpha included, so a right colour at the wrong opacity fails.
// The 8-bit channels are promoted to int before subtracting, so 3 - 5 gives -2 and a distance of 2
// instead of wrapping.
bool near(juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance &&
           std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
}

// Includes the alpha digits, since tint and wash differ in opacity as well as in hue.
std::string describe(juce::Colour c)
{
    return c.toDisplayString(true).toStdString();
}

// Builds a patcher with four boxes, one for each case the overlay tells apart: a mapped parameter,
// an unmapped one, a box that could become a parameter and one that could not. It opens a real
// window on them and turns MIDI learning on, so each test starts with the overlay showing.
class GuiParameterMapOverlay : public MapPatcher {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        MapPatcher::SetUp();
        // GoogleTest calls TearDown even after a skip. This flag stays false then, and TearDown
        // leaves the base fixture alone.
        set_up_ = true;
        fade_ = PatcherComponent::s_boxfadetime;
        // This is a static shared by all patcher components, so the old value is kept in fade_ and
        // put back in TearDown.
        PatcherComponent::s_boxfadetime = 0;
        ranged_class();
        level_ = named("level", PARAM_TYPE_FLOAT, 0, 10);
        fine_ = named("fine", PARAM_TYPE_FLOAT, 0, 10);
        candidate_ = box_in(patcher_, "pmorange", "obj-cand");
        plain_ = box_in(patcher_, "ptval", "obj-plain");
        ASSERT_TRUE(level_ && fine_ && candidate_ && plain_);
        place(level_, kLevel);
        place(fine_, kFine);
        place(candidate_, kCandidate);
        place(plain_, kPlain);
        // With 1 as the last argument boxes that could be switched into parameters count too; with
        // 0 only present parameters do. The candidate passes the first and fails the second, while
        // the plain box fails even the first.
        ASSERT_TRUE(parameter_api_objectismappable(pat(), candidate_, 1));
        ASSERT_FALSE(parameter_api_objectismappable(pat(), candidate_, 0));
        ASSERT_FALSE(parameter_api_objectismappable(pat(), plain_, 1));
        // Gives level, and no other box, the MIDI mapping whose corner mark the paint test looks
        // for.
        ASSERT_EQ(create("midi", "7.ctrl.0.chan.midi", "level"), 0);

        view_ = jpatcher_vis(patcher_);
        ASSERT_NE(view_, nullptr);
        object_method(view_, S("patchercomponent"), &canvas_);
        ASSERT_NE(canvas_, nullptr);
        // Screen positions and real clicks need a native window, so set-up waits until the canvas
        // has a peer and is showing.
        ASSERT_TRUE(ruvtest::run_loop_until([&] { return canvas_->isShowing() && canvas_->getPeer(); }));
        overlay_ = static_cast<ParameterMappingOverlay *>(canvas_->getMappingOverlayComponent());
        ASSERT_NE(overlay_, nullptr);
        EXPECT_FALSE(overlay_->isVisible()) << "hidden until learn mode";
        ASSERT_EQ(parameter_map_mappingenabled(pat(), S("midi"), 1), 0);
        ruvtest::run_loop(30);
        ASSERT_TRUE(overlay_->isVisible());
    }
    // Learn mode is ended while the patcher still exists. The loop runs once more after the base
    // tear-down, so that messages still queued are handled before the next test.
    void TearDown() override
    {
        if (!set_up_) return;
        parameter_map_mappingenabled(pat(), S("midi"), 0);
        PatcherComponent::s_boxfadetime = fade_;
        MapPatcher::TearDown();
        ruvtest::run_loop(30);
    }
    static void place(object *b, const Place &p)
    {
        rect r{p.x, p.y, p.w, p.h};
        jbox_set_patching_rect(b, &r);
    }
    // A canvas point in the overlay's pixels.
    juce::Point<int> at(double x, double y)
    {
        int sx = 0, sy = 0;
        // Going through screen coordinates lets the canvas apply its own zoom and scroll offset,
        // so the tests need no copy of that arithmetic. A null source component means screen
        // coordinates to JUCE.
        canvas_->canvasToScreen(x, y, sx, sy);
        return overlay_->getLocalPoint(nullptr, juce::Point<int>(sx, sy));
    }
    juce::Point<int> screen_centre(const Place &p)
    {
        int sx = 0, sy = 0;
        canvas_->canvasToScreen(p.x + p.w / 2, p.y + p.h / 2, sx, sy);
        return {sx, sy};
    }
    // Calls paint directly on a cleared image, so the result holds the overlay's own pixels
    // without the boxes beneath. Alpha therefore tells what the overlay drew, and points from at()
    // index the image one to one.
    juce::Image paint_overlay()
    {
        juce::Image image(juce::Image::ARGB, overlay_->getWidth(), overlay_->getHeight(), true);
        juce::Graphics g(image);
        overlay_->paint(g);
        return image;
    }
    object *focus() { return static_cast<object *>(object_method(view_, S("getlearningfocusbox"))); }
    long undos() { return undomanager_undocount(jpatchercontroller_getundomanager(controller())); }

    bool set_up_ = false;
    int fade_ = 0;
    object *level_ = nullptr, *fine_ = nullptr, *candidate_ = nullptr, *plain_ = nullptr;
    object *view_ = nullptr;
    PatcherComponent *canvas_ = nullptr;
    ParameterMappingOverlay *overlay_ = nullptr;
};

// Once a menu is open (it is the modal component): the box it is for, then Escape.
class MenuCloser : private juce::Timer {
public:
    // The timer fires only while the message loop runs, so a menu is noticed during run_loop or
    // run_loop_until, up to about 20 ms after it opens.
    explicit MenuCloser(object *view) : view_(view) { startTimer(20); }
    ~MenuCloser() override { stopTimer(); }
    // The timer stops itself at the first menu, so this is needed before each further menu that is
    // to be caught.
    void reset()
    {
        shownfor = nullptr;
        opened = false;
        startTimer(20);
    }
    object *shownfor = nullptr;
    bool opened = false;

private:
    void timerCallback() override
    {
        juce::Component *modal = juce::Component::getCurrentlyModalComponent();
        // Without a modal component no menu is open yet, and the timer goes on polling.
        if (!modal) return;
        // Stopped before the key is sent, so one menu is handled once.
        stopTimer();
        opened = true;
        // Has to be read before Escape: the view holds this box only while the menu is open.
        shownfor = static_cast<object *>(object_attr_getobj(view_, gensym("mapping_ctx_box")));
        modal->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    }
    // Not owned; the view has to outlive the closer.
    object *view_;
};

// The longest run of dash pixels along the candidate's top edge.
int longest_dash(const juce::Image &image, juce::Point<int> from, juce::Point<int> to)
{
    int longest = 0, run = 0;
    for (int x = from.x; x <= to.x; ++x) {
        // The wash has half opacity, an alpha of about 128, so a threshold of 210 counts dash
        // pixels and leaves washed gaps out.
        const bool dash = image.getPixelAt(x, from.y).getAlpha() > 210;
        // A gap sets the run back to zero, so pixels of dash, dash, dash, gap, dash give 3. A dash
        // cut off at either end of the range does no harm while a whole one lies between.
        run = dash ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

}  // namespace

// Expected colours are derived from the overlay's own base colour with the same factors at both
// zooms, then compared with single pixels of the painted image. The last part switches from MIDI
// to keys and then off.
TEST_F(GuiParameterMapOverlay, PaintsTintFocusCandidatesMarksWashAndFrameAtEachZoom)
{
    parameter_map_setlearning_forparameter(pat(), S("level"));
    ASSERT_EQ(focus(), level_);
    const juce::Colour c = overlay_->getColour();
    const juce::Colour tint = c.withMultipliedSaturation(1.5f).withAlpha(0.2f);
    const juce::Colour wash = juce::Colours::whitesmoke.withAlpha(0.5f);
    const juce::Colour outline = c.withMultipliedSaturation(0.6f);
    const juce::Colour frame = c.withMultipliedSaturation(0.5f);

    for (double zoom : {1.0, 2.0}) {
        SCOPED_TRACE("zoom " + std::to_string(zoom));
        object_attr_setfloat(view_, S("zoomfactor"), zoom);
        ruvtest::run_loop(60);
        ASSERT_NEAR(canvas_->getZoomFactor(), zoom, 1e-9);
        // The canvas's origin at the top left, where the boxes are.
        int ox = 0, oy = 0;
        // The canvas origin moves within the content component as the zoom changes, so its
        // position is asked for again at each zoom before scrolling there.
        canvas_->canvasToComponentPosition(canvas_->getContentComponent(), 0, 0, ox, oy);
        canvas_->getViewport()->setViewPosition(ox, oy, 0);
        ruvtest::run_loop(30);
        const juce::Image image = paint_overlay();
        // The picture is for people to look at; the checks read only the image painted above.
        ruvtest::write_component_picture(*canvas_,
                                         "mapping_overlay_zoom" + std::to_string(int(zoom)) + ".png");
        auto pixel = [&](juce::Point<int> p) { return image.getPixelAt(p.x, p.y); };

        // A parameter box is tinted and not washed; the tint ends at the box's edge.
        const juce::Point<int> fine = at(kFine.x + kFine.w / 2, kFine.y + kFine.h / 2);
        EXPECT_TRUE(near(pixel(fine), tint, 3)) << describe(pixel(fine));
        // Samples two pixels to either side of the left edge, which keeps a blended pixel on the
        // edge itself out of the comparison.
        const juce::Point<int> edge = at(kFine.x, kFine.y + kFine.h / 2);
        EXPECT_TRUE(near(pixel(edge + juce::Point<int>(2, 0)), tint, 3));
        EXPECT_TRUE(near(pixel(edge - juce::Point<int>(2, 0)), wash, 3))
            << describe(pixel(edge - juce::Point<int>(2, 0)));
        // Other boxes and the background are washed over.
        EXPECT_TRUE(near(pixel(at(kPlain.x + 10, kPlain.y + 10)), wash, 3));
        EXPECT_TRUE(near(pixel(at(200, 200)), wash, 3));

        // The focus outline sits a quarter margin outside the box, half a margin wide.
        const int l = static_cast<int>(0.25 * 7 * zoom);
        // The cast truncates: 0.25 * 7 is 1.75 at zoom 1, so the sample lies 1 pixel left of the
        // box, and 3.5 at zoom 2 gives 3 pixels. Both fall inside the outline.
        const juce::Point<int> left = at(kLevel.x, kLevel.y + kLevel.h / 2) - juce::Point<int>(l, 0);
        EXPECT_TRUE(near(pixel(left), outline, 8)) << describe(pixel(left));
        // The mapped box's mark, in its top right corner.
        const juce::Point<int> corner = at(kLevel.x + kLevel.w, kLevel.y);
        // The mark is painted over the tint, so the expected colour is the blend of the two and
        // not the mark's colour alone.
        EXPECT_TRUE(near(pixel(corner + juce::Point<int>(-4, 3)),
                         tint.overlaidWith(c.darker(0.4f).withAlpha(0.8f)), 3))
            << describe(pixel(corner + juce::Point<int>(-4, 3)));

        // Dashes along the candidate's top edge, 5 long at zoom 1, twice that at 2.
        const juce::Point<int> top = at(kCandidate.x + 12, kCandidate.y);
        // Both ends stay 12 canvas units inside the box, which keeps the corners out of the
        // measurement.
        const juce::Point<int> end = at(kCandidate.x + kCandidate.w - 12, kCandidate.y);
        const int dash = longest_dash(image, top, end);
        // One pixel of slack for rounding: 4 to 6 pixels pass at zoom 1, and 9 to 11 at zoom 2.
        EXPECT_GE(dash, static_cast<int>(5 * zoom) - 1);
        EXPECT_LE(dash, static_cast<int>(5 * zoom) + 1);
        // The frame of the window's own canvas.
        EXPECT_TRUE(near(pixel({1, overlay_->getHeight() / 2}), frame, 8))
            << describe(pixel({1, overlay_->getHeight() / 2}));
    }

    // Learning keys, the MIDI mapping's mark goes.
    object_attr_setfloat(view_, S("zoomfactor"), 1.0);
    // Goes straight from MIDI to keys without switching learning off between.
    ASSERT_EQ(parameter_map_mappingenabled(pat(), S("key"), 1), 0);
    ruvtest::run_loop(60);
    const juce::Image keys = paint_overlay();
    const juce::Point<int> corner = at(kLevel.x + kLevel.w, kLevel.y) + juce::Point<int>(-4, 3);
    const juce::Colour under = keys.getPixelAt(corner.x, corner.y);
    // The base colour is read again, as the earlier one was taken while MIDI was being learned.
    // The box is still a parameter, so bare tint is expected where the mark was.
    const juce::Colour keytint = overlay_->getColour().withMultipliedSaturation(1.5f).withAlpha(0.2f);
    EXPECT_TRUE(near(under, keytint, 3)) << describe(under);
    // Off, the overlay goes.
    ASSERT_EQ(parameter_map_mappingenabled(pat(), S("key"), 0), 0);
    // Checked without running the loop: hiding has to take effect within the call.
    EXPECT_FALSE(overlay_->isVisible());
}

// Sends real button events through the X server, so the whole way from window to overlay is
// exercised. One closer watches from the first click on, which lets the test also prove that
// focusing and switching open no menu.
TEST_F(GuiParameterMapOverlay, ClicksFocusSwitchCandidatesAndOpenTheBoxMenu)
{
    ruvtest::XInput input;
    ASSERT_TRUE(input.ok());
    // The box mapping menu, with an item of its own when the interface has none.
    if (!jmenu_lookup(S("boxmappingcontextmenu"))) {
        // The command is made first because the menu refers to it by name, and both are looked up
        // so that an existing one is not made again.
        if (!jcommand_lookup(S("mapoverlaytest")))
            jcommand_new(S("mapoverlaytest"), S("Test Item"), nullptr, nullptr, nullptr, nullptr, nullptr,
                         nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
        atom item;
        atom_setsym(&item, S("mapoverlaytest"));
        ASSERT_NE(jmenu_new(S("boxmappingcontextmenu"), S(""), nullptr, nullptr, nullptr, nullptr, nullptr,
                            nullptr, 0, 0, 1, &item),
                  nullptr);
    }
    auto click = [&](const Place &p, unsigned long key = 0, int button = 1) {
        const juce::Point<int> s = screen_centre(p);
        input.clicks(s.x, s.y, 1, key, button);
        // Gives the events time to arrive and be handled, and the closer's 20 ms timer time to
        // fire.
        ruvtest::run_loop(80);
    };
    // Any menu that opens is closed again, and told.
    MenuCloser menus(view_);
    click(kFine);
    EXPECT_EQ(focus(), fine_);
    // A place of size 1 stands for a bare point, here one that no box covers.
    click({400, 300, 1, 1});
    EXPECT_EQ(focus(), nullptr) << "a click on empty canvas clears the focus";

    // Command-click switches a candidate into a parameter, as one step, and focuses it.
    const long steps = undos();
    later();
    click(kCandidate, ruvtest::kControlL);
    EXPECT_EQ(object_attr_getlong(owner(candidate_), S("parameter_enable")), 1);
    EXPECT_EQ(undos(), steps + 1);
    // The focus may follow a little after the switch, so it is waited for, while the attribute and
    // the undo count are checked at once.
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return focus() == candidate_; }));
    later();
    jpatchercontroller_undo(controller());
    ruvtest::run_loop(40);
    EXPECT_EQ(object_attr_getlong(owner(candidate_), S("parameter_enable")), 0);

    EXPECT_FALSE(menus.opened) << "no menu so far";

    // A plain click on a candidate, or on a box that is neither, opens the menu.
    for (const auto &[place, box] : {std::pair{kCandidate, candidate_}, std::pair{kPlain, plain_}}) {
        menus.reset();
        click(place);
        // A menu may take longer than the click's own wait, so the loop runs on until the closer
        // has seen one.
        EXPECT_TRUE(ruvtest::run_loop_until([&] { return menus.opened; }));
        EXPECT_EQ(menus.shownfor, box);
        EXPECT_EQ(object_attr_getobj(view_, S("mapping_ctx_box")), nullptr) << "only while the menu is open";
    }
    // The right button on a parameter box opens the menu too, and focuses nothing.
    parameter_map_setlearning_forparameter(pat(), S("level"));
    menus.reset();
    // X button 3 is the right button. The focus was put on level beforehand, so a click that
    // wrongly focused fine would show below.
    click(kFine, 0, 3);
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return menus.opened; }));
    EXPECT_EQ(menus.shownfor, fine_);
    EXPECT_EQ(focus(), level_);
}

// Only level and the candidate are put into the presentation; fine is left out and has to
// disappear under the wash, although it is still a parameter.
TEST_F(GuiParameterMapOverlay, InPresentationOnlyPresentationBoxesAreTinted)
{
    for (object *b : {level_, candidate_}) {
        object_attr_setlong(b, S("presentation"), 1);
        atom r[4];
        const Place &p = b == level_ ? kLevel : kCandidate;
        for (int i = 0; i < 4; ++i) atom_setfloat(r + i, (&p.x)[i]);
        // The presentation rectangle equals the patching one, so the same Place constants serve in
        // both modes.
        object_attr_setvalueof(b, S("presentation_rect"), 4, r);
    }
    object_attr_setlong(view_, S("presentation"), 1);
    ruvtest::run_loop(60);
    ASSERT_TRUE(canvas_->getPresentation());
    ASSERT_TRUE(overlay_->isVisible()) << "a change of presentation keeps the overlay";
    const juce::Image image = paint_overlay();
    ruvtest::write_component_picture(*canvas_, "mapping_overlay_presentation.png");
    const juce::Colour tint = overlay_->getColour().withMultipliedSaturation(1.5f).withAlpha(0.2f);
    const juce::Colour wash = juce::Colours::whitesmoke.withAlpha(0.5f);
    auto pixel = [&](const Place &p) {
        const juce::Point<int> at_ = at(p.x + p.w / 2, p.y + p.h / 2);
        return image.getPixelAt(at_.x, at_.y);
    };
    EXPECT_TRUE(near(pixel(kLevel), tint, 3)) << describe(pixel(kLevel));
    EXPECT_TRUE(near(pixel(kFine), wash, 3)) << "not in the presentation: " << describe(pixel(kFine));
    // The threshold of 150 lies above the wash's alpha of about 128, so washed background alone
    // cannot pass for the frame.
    const juce::Point<int> frame = at(kCandidate.x + 10, kCandidate.y);
    EXPECT_GT(image.getPixelAt(frame.x, frame.y).getAlpha(), 150) << "framed";
}

// Embeds a patcher with one parameter box and checks both halves of the division: the outer
// overlay paints nothing over the inner view, and a click there reaches the inner view's own
// focus.
TEST_F(GuiParameterMapOverlay, APatcherShownInABoxStaysClearAndItsBoxesTakeTheClicks)
{
    jbpatcher_initclass();
    dictionary *d =
        ruvtest::dictionary_from_json(R"({"box": {"ruvclass": "bpatcher", "id": "held", "embed": 1,
        "patching_rect": [320, 40, 200, 100], "patcher": {"boxes": [{"box": {"ruvclass": "newobj",
        "id": "inner", "text": "ptval @parameter_enable 1", "patching_rect": [20, 20, 80, 30]}}]}}})");
    ASSERT_NE(d, nullptr);
    atom a, result{};
    atom_setobj(&a, d);
    ASSERT_EQ(jpatcher_newobject(patcher_, nullptr, 1, &a, &result), 0);
    // The dictionary belongs to the test and is freed once the box has been made from it.
    object_free(d);
    object *held = static_cast<object *>(atom_getobj(&result));
    ASSERT_NE(held, nullptr);
    long index = 0;
    // The new object is asked directly if it answers "subpatcher" itself; otherwise it is taken as
    // a box and the object inside it is asked.
    auto *sub = reinterpret_cast<object *>(
        object_subpatcher(zgetfn(held, S("subpatcher")) ? held : jbox_get_object(held), &index, nullptr));
    ASSERT_NE(sub, nullptr);
    object *inner = jpatcher_get_firstobject(sub);
    ASSERT_NE(inner, nullptr);
    rename(inner, "inner");
    make_number(inner, PARAM_TYPE_FLOAT);
    gather_and_swap();
    // Learning again reaches the new view inside the box.
    ASSERT_EQ(parameter_map_mappingenabled(pat(), S("midi"), 1), 0);
    ruvtest::run_loop(60);
    object *subview = jpatcher_get_firstview(sub);
    ASSERT_NE(subview, nullptr);
    EXPECT_EQ(object_attr_getlong(subview, S("ismappingenabled")), 1);

    const juce::Image image = paint_overlay();
    ruvtest::write_component_picture(*canvas_, "mapping_overlay_embedded.png");
    // The last argument is 0, so inner has to be a parameter already and not merely a candidate.
    ASSERT_TRUE(parameter_api_objectismappable(sub, inner, 0));
    // Inside the box, away from its own box, the outer overlay leaves the view clear.
    const juce::Point<int> clear = at(320 + 150, 40 + 80);
    // The point (470, 120) lies inside the holding box, which spans 320 to 520 by 40 to 140, but
    // clear of inner at 340 to 420 by 60 to 90. Alpha 0 means not even the wash is painted there.
    EXPECT_EQ(image.getPixelAt(clear.x, clear.y).getAlpha(), 0);

    ruvtest::XInput input;
    ASSERT_TRUE(input.ok());
    int sx = 0, sy = 0;
    // The centre of inner in the outer canvas: holding box, plus offset inside it, plus half the
    // size, which gives (380, 75).
    canvas_->canvasToScreen(320 + 20 + 40, 40 + 20 + 15, sx, sy);
    MenuCloser unexpected(view_);
    input.clicks(sx, sy, 1);
    ruvtest::run_loop(80);
    // Asks the inner view, since focus() would ask the outer one.
    EXPECT_EQ(object_method(subview, S("getlearningfocusbox")), inner);
    EXPECT_FALSE(unexpected.opened) << "the box inside takes the click";
}

}  // namespace paramtest
