// The text button of the widget bundle, loaded by class name: what its outlets send
// for messages and mouse gestures in Toggle and Button mode (tables of cases), the
// blink of a banged button on the test's scheduler, the enum that mirrors its
// automation labels, its painting and pictures read back from image surfaces, and
// saving and reopening.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/patcher_text.h"
#include "console_capture.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/internals.h"
#include "ruv/json.h"
#include "ruv/patcher.h"
#include "ruv/qelem.h"
#include "vellpictures_support.h"

namespace {

using namespace velltest;

// Fixture for the plain tests and, by inheritance, the table-driven ones. The coordinates in this
// file assume the box size given here, 44 by 15: (22, 7) is about the centre, and x = 60 lies
// beyond the right edge.
class VellText : public VellPictureWidgets {
protected:
    // Extra text is a list of "@attribute value" pairs, so a test names just the settings that
    // matter to it. The result can be null, which is why callers assert on it before use.
    object *text(const std::string &extra = "") { return make("vell.text", 44, 15, extra); }
};

// ---- messages -------------------------------------------------------------------------

struct MessageCase {
    // Appended to a failing expectation, so that the log tells which row of the table broke.
    const char *label;
    std::string attributes;
    Texts messages;
    // Everything the outlets send, oldest first, with the outlet in front: "o1 B" is the label
    // from outlet 1, "o0 int 1" the state from outlet 0. The label comes before the state, so a
    // patch has the label in hand when the state arrives.
    Texts expected;
    double value;  // the value afterwards
};

// The second base supplies GetParam(), so one test body runs once per row.
class VellTextMessages : public VellText, public ::testing::WithParamInterface<MessageCase> {};

// An arrow key through "key", which leaves every key to others.
void press_key(object *box, long key)
{
    using key_fn = long (*)(object *, object *, long, long, long);
    // The method is fetched by name and called directly in order to see its return value. The cast
    // is unchecked: key_fn has to match the parameter list of the box's "key" method.
    auto fn = reinterpret_cast<key_fn>(zgetfn(box, S("key")));
    // A fatal assertion leaves this helper only. The calling test goes on and fails at its own
    // expectations as well.
    ASSERT_NE(fn, nullptr);
    // The 0 is expected even when the key has switched a toggle: the box acts on the key and still
    // reports it as not taken.
    EXPECT_EQ(fn(box, nullptr, key, 0, 0), 0);
}

// Messages, where "key_up" and "key_down" stand for the arrow keys.
void deliver(object *box, const std::string &m)
{
    // The two key names are handled here because they are not messages the box understands; any
    // other string, such as "int 1" or "symbol B", goes to the box as message text.
    if (m == "key_up")
        press_key(box, VELL_KEY_UP);
    else if (m == "key_down")
        press_key(box, VELL_KEY_DOWN);
    else
        send(box, m);
}

// Recording starts once the box exists and before the first message, so the log holds just what
// the messages caused. The value is compared separately because "set", or a disabled box, changes
// it without sending, and any posted error fails the row.
TEST_P(VellTextMessages, SendTheLabelThenTheState)
{
    const MessageCase &c = GetParam();
    ConsoleCapture cap;
    object *box = text(c.attributes);
    ASSERT_NE(box, nullptr);
    record(box);
    for (const std::string &m : c.messages) deliver(box, m);
    EXPECT_EQ(heard(), c.expected) << c.label;
    EXPECT_EQ(common(box)->value.load(), c.value) << c.label;
    EXPECT_EQ(cap.texts(1), Texts{}) << c.label;
}

// To a toggle, 0.5 counts as on: after "int 0" it sends B and 1. A button compares integer parts,
// so 0.5 at 0 stores 1 in silence. In the second row, bang goes to 1, "set 0" is silent,
// outputvalue reports A and 0, and the last bang sends B and 1 again. A number used as a label is
// turned into text, 3.5 becoming "3.50" and 7 staying "7". In the last row key_up switches on
// silently, yet "int 0" still sends although the box is inactive.
INSTANTIATE_TEST_SUITE_P(
    Values, VellTextMessages,
    ::testing::Values(MessageCase{"a toggle sends the label of each state, then the state",
                                  "",
                                  {"int 1", "int 0", "float 0.5"},
                                  {"o1 B", "o0 int 1", "o1 A", "o0 int 0", "o1 B", "o0 int 1"},
                                  1},
                      MessageCase{"bang switches a toggle, set switches it silently, outputvalue sends it",
                                  "",
                                  {"bang", "set 0", "outputvalue", "bang"},
                                  {"o1 B", "o0 int 1", "o1 A", "o0 int 0", "o1 B", "o0 int 1"},
                                  1},
                      MessageCase{"symbols select by label: B on, A silently off, C and nothing else",
                                  "",
                                  {"symbol B", "setsymbol A", "symbol C", "assign 1"},
                                  {"o1 B", "o0 int 1", "o1 B", "o0 int 1"},
                                  1},
                      MessageCase{"numbers given as labels keep their text",
                                  "@text 3.5 @texton 7",
                                  {"int 1", "int 0"},
                                  {"o1 7", "o0 int 1", "o1 3.50", "o0 int 0"},
                                  0},
                      MessageCase{"a button bangs for Zero->One only, always with the off label",
                                  "@mode 0",
                                  {"int 1", "int 0", "int 1"},
                                  {"o1 A", "o0 bang", "o1 A", "o0 bang"},
                                  1},
                      MessageCase{"a button bangs for One->Zero only",
                                  "@mode 0 @transition 1",
                                  {"int 1", "int 0"},
                                  {"o1 A", "o0 bang"},
                                  0},
                      MessageCase{"a button bangs for Both",
                                  "@mode 0 @transition 2",
                                  {"int 1", "int 0"},
                                  {"o1 A", "o0 bang", "o1 A", "o0 bang"},
                                  0},
                      MessageCase{
                          "0.5 to a button at 0 sets 1 and sends nothing (the integer parts are equal)",
                          "@mode 0",
                          {"float 0.5"},
                          {},
                          1},
                      MessageCase{"arrows switch a toggle; a button takes no arrows",
                                  "",
                                  {"key_up", "key_down"},
                                  {"o1 B", "o0 int 1", "o1 A", "o0 int 0"},
                                  0},
                      MessageCase{"a button takes no arrows", "@mode 0", {"key_up"}, {}, 0},
                      MessageCase{"a disabled toggle changes without sending unless forced",
                                  "@active 0",
                                  {"key_up", "int 0"},
                                  {"o1 A", "o0 int 0"},
                                  0}));

// A bare 3 or 2.5 is parsed as a number, not as a word, so both messages are refused: nothing is
// sent, and one error is posted for each, naming the message that was refused.
TEST_F(VellText, ASymbolMessageWithANumberPostsAnError)
{
    ConsoleCapture cap;
    object *box = text();
    ASSERT_NE(box, nullptr);
    record(box);
    send(box, "symbol 3");
    send(box, "setsymbol 2.5");
    EXPECT_EQ(heard(), Texts{});
    EXPECT_EQ(cap.texts(1),
              (Texts{"symbol expects a symbol as argument.", "setsymbol expects a symbol as argument."}));
}

// ---- mouse ----------------------------------------------------------------------------

struct Gesture {
    // Passed to mouse() as the name of the box method to call.
    const char *event;  // "mousedown", "mousedrag", "mouseup"
    // Measured from the box's top left corner, not from the patcher's.
    double x, y;
};

// One row: the gestures are played in order on a new box, and value is the state left after the
// last one. For a button that is 0 in each row, since the release ends the press.
struct MouseCase {
    const char *label;
    std::string attributes;
    std::vector<Gesture> gestures;
    Texts expected;
    double value;
};

class VellTextMouse : public VellText, public ::testing::WithParamInterface<MouseCase> {};

TEST_P(VellTextMouse, PressesAndReleases)
{
    const MouseCase &c = GetParam();
    object *box = text(c.attributes);
    ASSERT_NE(box, nullptr);
    record(box);
    for (const Gesture &g : c.gestures) mouse(box, g.event, g.x, g.y);
    EXPECT_EQ(heard(), c.expected) << c.label;
    EXPECT_EQ(common(box)->value.load(), c.value) << c.label;
}

const Gesture kDown{"mousedown", 20, 7};
const Gesture kUp{"mouseup", 20, 7};
// Past the right edge of the 44 wide box while y stays within its height, so leaving sideways is
// enough to count as outside.
const Gesture kOut{"mousedrag", 60, 7};
// A different point from kDown: coming back anywhere inside re-arms the button, not just at the
// spot that was pressed.
const Gesture kIn{"mousedrag", 30, 7};
const Gesture kUpOut{"mouseup", 60, 7};

// With two clicks a toggle goes 0 to 1 on the first press and 1 to 0 on the second, and the
// releases add nothing. For One->Zero the position at release decides: kDown, kOut, kUpOut sends
// nothing, while kDown, kOut, kIn, kUp bangs once. The disabled toggle still ends at 1, so being
// inactive mutes the outlets but not the state.
INSTANTIATE_TEST_SUITE_P(
    Gestures, VellTextMouse,
    ::testing::Values(
        MouseCase{"a toggle switches on each press",
                  "",
                  {kDown, kUp, kDown, kUp},
                  {"o1 B", "o0 int 1", "o1 A", "o0 int 0"},
                  0},
        MouseCase{"with Mouse up a toggle switches on the release inside",
                  "@outputmode 1",
                  {kDown, kUp},
                  {"o1 B", "o0 int 1"},
                  1},
        MouseCase{
            "with Mouse up a release outside changes nothing", "@outputmode 1", {kDown, kOut, kUpOut}, {}, 0},
        MouseCase{"Zero->One bangs on the press", "@mode 0", {kDown, kUp}, {"o1 A", "o0 bang"}, 0},
        MouseCase{
            "One->Zero bangs on the release", "@mode 0 @transition 1", {kDown, kUp}, {"o1 A", "o0 bang"}, 0},
        MouseCase{"Both bangs on press and release",
                  "@mode 0 @transition 2",
                  {kDown, kUp},
                  {"o1 A", "o0 bang", "o1 A", "o0 bang"},
                  0},
        MouseCase{"One->Zero dragged out and released outside sends nothing",
                  "@mode 0 @transition 1",
                  {kDown, kOut, kUpOut},
                  {},
                  0},
        MouseCase{"One->Zero dragged out and back in bangs on the release",
                  "@mode 0 @transition 1",
                  {kDown, kOut, kIn, kUp},
                  {"o1 A", "o0 bang"},
                  0},
        MouseCase{"a disabled toggle switches without sending", "@active 0", {kDown, kUp}, {}, 1}));

// ---- the blink ---------------------------------------------------------------------------

TEST_F(VellText, ABangedButtonIsReleased150MillisecondsLater)
{
    // Transition 2 bangs in both directions, which makes the start and the end of the blink
    // audible.
    object *box = text("@mode 0 @transition 2");
    ASSERT_NE(box, nullptr);
    record(box);
    send(box, "bang");
    EXPECT_EQ(heard(), (Texts{"o1 A", "o0 bang"}));
    EXPECT_EQ(common(box)->value.load(), 1);
    // 149 and then 1 more pins the release to exactly 150 ms. Since heard() empties the log as it
    // reads, the empty result here means nothing new was sent since the bang.
    advance(149);
    EXPECT_EQ(heard(), Texts{});
    advance(1);
    EXPECT_EQ(heard(), (Texts{"o1 A", "o0 bang"}));
    EXPECT_EQ(common(box)->value.load(), 0);
}

TEST_F(VellText, AFreedButtonLeavesNoBlinkBehind)
{
    // A patcher of its own, because the test has to free it while the fixture's patcher lives on.
    auto *other = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    ASSERT_NE(other, nullptr);
    // Stored before the box is made, so that the box finds the test's scheduler and its blink is
    // timed by advance(). On another scheduler the advance at the end would prove nothing.
    object_obex_store(other, S("#S"), reinterpret_cast<object *>(sched_));
    object *box = newobject_sprintf(other, "@ruvclass vell.text @patching_rect 10 10 44 15 @mode 0");
    ASSERT_NE(box, nullptr);
    send(box, "bang");
    // Freeing the patcher frees the box in it, 150 ms before its blink is due. The box pointer is
    // dead from here on.
    object_free(other);
    advance(200);  // the clock went with the box: nothing fires into freed memory
}

// ---- the enum of the automation labels -------------------------------------------------

TEST_F(VellText, TheParameterEnumMirrorsTheAutomationLabels)
{
    object *box = text();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(enum_of(box), "val1 val2");
    // Setting the attribute has to update the enum at once; only the second item changes, as the
    // off label was left alone.
    object_attr_setsym(box, S("automationon"), S("loud"));
    EXPECT_EQ(enum_of(box), "val1 loud");

    // The parameter keeps its items as words: numbers arrive as their own text.
    struct Case {
        // Items is the text handed to the parameter; the other three are the off label, the on
        // label and the enum expected afterwards.
        std::string items;
        const char *off, *on, *enumerated;
    };
    // The rows share one box and depend on their order. "low high extra" drops its third item.
    // "quiet" replaces the off label alone, so the on label is still the "2.5" of the row before.
    // Unlike the button's text labels, these numbers keep the spelling they came with: "2.5", not
    // "2.50".
    for (const Case &c : {Case{"low high extra", "low", "high", "low high"},
                          Case{"1 2.5", "1", "2.5", "1 2.5"}, Case{"quiet", "quiet", "2.5", "quiet 2.5"}}) {
        long ac = 0;
        // Starting from a zero count and a null pointer lets atom_setparse allocate the array,
        // which is then this test's to free.
        atom *av = nullptr;
        ASSERT_EQ(atom_setparse(&ac, &av, c.items.c_str()), RUV_ERR_NONE);
        object_parameter_setinfo(box, 8, ac, av);
        // Freed before the checks, so the labels read below cannot depend on the caller's array.
        sysmem_freeptr(av);
        EXPECT_EQ(object_attr_getsym(box, S("automation"))->name, std::string(c.off)) << c.items;
        EXPECT_EQ(object_attr_getsym(box, S("automationon"))->name, std::string(c.on)) << c.items;
        EXPECT_EQ(enum_of(box), c.enumerated) << c.items;
    }
}

TEST_F(VellText, AssistTexts)
{
    object *box = text("@mode 0 @transition 1");
    ASSERT_NE(box, nullptr);
    char buffer[ASSIST_BUFSIZE];
    // The first argument selects inlets (1) or outlets (2), the second counts from 0.
    auto assist = [&](long io, long index) {
        // Cleared each time, so an assist method that writes nothing yields "" and not the text of
        // the previous call.
        buffer[0] = 0;
        object_method(box, S("assist"), nullptr, reinterpret_cast<void *>(io),
                      reinterpret_cast<void *>(index), buffer);
        return std::string(buffer);
    };
    EXPECT_EQ(assist(1, 0), "Messages in");
    EXPECT_EQ(assist(2, 0), "Bang for Transition From 1 to 0");
    EXPECT_EQ(assist(2, 1), "Item Symbol");
    // Changed on the living box: the help for outlet 0 must follow the current mode, not the one
    // the box was made with.
    object_attr_setlong(box, S("mode"), 1);
    EXPECT_EQ(assist(2, 0), "Item Index");
}

// ---- painting -----------------------------------------------------------------------------

struct PaintCase {
    const char *label;
    std::string attributes;
    std::string message;  // sent before painting ("" for none)
    long x, y;
    const char *entry;  // the palette entry expected there; "": the white behind the box
};

class VellTextPaint : public VellText, public ::testing::WithParamInterface<PaintCase> {};

// Paints the box once and compares a single pixel. The colour check is a non-fatal expectation, so
// the surface is destroyed even when it fails.
TEST_P(VellTextPaint, TheBodyTakesTheColourOfItsState)
{
    const PaintCase &c = GetParam();
    object *box = text(c.attributes);
    ASSERT_NE(box, nullptr);
    if (!c.message.empty()) send(box, c.message);
    t_jsurface *s = paint(box);
    const jrgba got = pixel(s, c.x, c.y);
    // The first character tells an empty entry from a name; an empty one stands for the white the
    // surface shows where the box paints nothing.
    const jrgba want = *c.entry ? palette(c.entry) : jrgba{1, 1, 1, 1};
    // The tolerance absorbs rounding in the surface: one step of an eight-bit channel is about
    // 0.004, so 0.02 allows five.
    EXPECT_TRUE(near(got, want, 0.02)) << c.label << ": " << describe(got) << " not " << describe(want);
    jgraphics_surface_destroy(s);
}

// Rows that look at the centre empty the label of the state they show (text for off, texton for
// on), since a letter there would hide the body colour. In the Label appearance the square sits at
// the left, so (7, 7) is inside it and (30, 7) is well past it.
INSTANTIATE_TEST_SUITE_P(
    States, VellTextPaint,
    ::testing::Values(
        PaintCase{"toggle off", "@text \"\"", "", 22, 7, "control_bg"},
        PaintCase{"toggle on", "@texton \"\"", "int 1", 22, 7, "control_selection"},
        PaintCase{"toggle on, disabled", "@texton \"\" @active 0", "set 1", 22, 7, "control_zombie"},
        PaintCase{"toggle border", "", "", 1, 7, "contrast_frame"},
        PaintCase{"LCD off", "@appearance 2 @text \"\"", "", 22, 7, "lcd_bg"},
        PaintCase{"LCD on", "@appearance 2 @texton \"\"", "int 1", 22, 7, "lcd_control_fg"},
        PaintCase{"Label square on", "@appearance 1", "int 1", 7, 7, "control_selection"},
        PaintCase{"Label: nothing right of the square", "@appearance 1 @text \"\"", "", 30, 7, ""},
        PaintCase{"button pressed", "@mode 0 @text \"\"", "set 1", 22, 7, "control_selection"}));

TEST_F(VellText, AButtonDraggedOutIsDrawnReleased)
{
    object *box = text("@mode 0 @transition 1 @text \"\"");
    ASSERT_NE(box, nullptr);
    mouse(box, "mousedown", 20, 7);
    // Painted before the drag, so the two surfaces hold two moments of the same press. The button
    // is never released here: just leaving the box must restore the off colour.
    t_jsurface *pressed = paint(box);
    mouse(box, "mousedrag", 60, 7);
    t_jsurface *out = paint(box);
    EXPECT_TRUE(near(pixel(pressed, 22, 7), palette("control_selection"), 0.02))
        << describe(pixel(pressed, 22, 7));
    EXPECT_TRUE(near(pixel(out, 22, 7), palette("control_bg"), 0.02)) << describe(pixel(out, 22, 7));
    write_png(pressed, "velltext_button_pressed");
    write_png(out, "velltext_button_dragged_out");
    jgraphics_surface_destroy(pressed);
    jgraphics_surface_destroy(out);
}

TEST_F(VellText, TheLabelIsDrawnInTheTextColourOfItsState)
{
    // A wide box with a label of block letters: the middle column crosses the text.
    object *box = make("vell.text", 120, 30, "@text IIIIIIII @texton IIIIIIII @fontsize 20");
    ASSERT_NE(box, nullptr);
    // Returns the smallest sum of red, green and blue along row 15, half the height of the box.
    // Sums run from 0 for black to 3 for white, and the scan stays 20 pixels clear of both ends,
    // away from the border.
    auto darkest = [&](t_jsurface *s) {
        double least = 3;
        for (long x = 20; x < 100; ++x) {
            const jrgba c = pixel(s, x, 15);
            least = std::min(least, c.red + c.green + c.blue);
        }
        return least;
    };
    t_jsurface *off = paint(box);
    EXPECT_LT(darkest(off), 0.3) << "black text on grey";
    double rgba[4] = {1, 1, 1, 1};
    object_attr_setdouble_array(box, S("activetextcolor"), 4, rgba);
    t_jsurface *white = paint(box);
    // Above 1.9 each scanned pixel averages more than 0.63 per channel, which rules out leftover
    // black letters; the grey body itself passes.
    EXPECT_GT(darkest(white), 1.9) << "white text on grey leaves no dark pixel";
    write_png(off, "velltext_label");
    jgraphics_surface_destroy(off);
    jgraphics_surface_destroy(white);
}

// ---- pictures ------------------------------------------------------------------------------

TEST_F(VellText, PicturesReplaceTheLabels)
{
    ConsoleCapture cap;
    object *box = text("@usepicture 1 @pictures vellpicture_red.png vellpicture_blue.svg");
    ASSERT_NE(box, nullptr);
    // The three states are painted first and compared later, because each paint shows the box as
    // it is at that moment.
    t_jsurface *off = paint(box);
    send(box, "int 1");
    t_jsurface *on = paint(box);
    object_attr_setlong(box, S("remapsvgcolors"), 1);
    t_jsurface *remapped = paint(box);
    EXPECT_TRUE(near(pixel(off, 10, 7), jrgba{1, 0, 0, 1}, 0.02)) << describe(pixel(off, 10, 7));
    EXPECT_TRUE(near(pixel(on, 22, 7), jrgba{0, 0, 1, 1}, 0.02)) << describe(pixel(on, 22, 7));
    // At x = 8 the body still shows beside the blue picture, so the SVG was fitted into the box
    // and not stretched across it.
    EXPECT_TRUE(near(pixel(on, 8, 7), palette("control_selection"), 0.02)) << "the SVG keeps its aspect";
    // Remapping replaces the file's own blue with the palette colour for the foreground of the on
    // state.
    EXPECT_TRUE(near(pixel(remapped, 22, 7), palette("control_fg_on"), 0.02))
        << describe(pixel(remapped, 22, 7));
    EXPECT_EQ(cap.texts(1), Texts{});
    write_png(off, "velltext_picture_off");
    write_png(on, "velltext_picture_on");
    for (t_jsurface *s : {off, on, remapped}) jgraphics_surface_destroy(s);
}

TEST_F(VellText, NoPictureForNoneAndPicturesOnlyWhenUsed)
{
    // Both labels are empty, so the centre pixel can come from the body or a picture but not from
    // a letter.
    object *box = text("@text \"\" @texton \"\" @pictures <none> vellpicture_blue.svg");
    ASSERT_NE(box, nullptr);
    send(box, "int 1");
    t_jsurface *unused = paint(box);
    EXPECT_TRUE(near(pixel(unused, 22, 7), palette("control_selection"), 0.02)) << "usepicture is off";
    object_attr_setlong(box, S("usepicture"), 1);
    t_jsurface *on = paint(box);
    send(box, "int 0");
    t_jsurface *off = paint(box);
    EXPECT_TRUE(near(pixel(on, 22, 7), jrgba{0, 0, 1, 1}, 0.02)) << describe(pixel(on, 22, 7));
    EXPECT_TRUE(near(pixel(off, 22, 7), palette("control_bg"), 0.02)) << describe(pixel(off, 22, 7));
    for (t_jsurface *s : {unused, on, off}) jgraphics_surface_destroy(s);
}

TEST_F(VellText, MissingUnreadableAndOverlongPictures)
{
    ConsoleCapture cap;
    const std::string longname(3000, 'p');  // longer than any look-up takes
    object *box = text("@usepicture 1 @pictures vellpicture_missing.png vellpicture_broken.png");
    ASSERT_NE(box, nullptr);
    // Built by hand to replace the whole pair at once: the overlong name for off, a good picture
    // for on.
    atom names[2];
    atom_setsym(names, S(longname.c_str()));
    atom_setsym(names + 1, S("vellpicture_red.png"));
    object_attr_setvalueof(box, S("pictures"), 2, names);
    const Texts errors = cap.texts(1);
    // Exactly two errors: one for the missing name at creation, one for the overlong name. The
    // broken file adds none. The assertion is fatal because the next lines index into the list.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "can't find vellpicture_missing.png");
    // rfind with position 0 matches at the start only, so this tests the beginning of the message
    // and leaves open how much of the long name it repeats.
    EXPECT_EQ(errors[1].rfind("can't find pppp", 0), 0u) << errors[1];
    t_jsurface *s = paint(box);  // empty slots draw nothing
    EXPECT_TRUE(near(pixel(s, 22, 7), palette("control_bg"), 0.02)) << describe(pixel(s, 22, 7));
    jgraphics_surface_destroy(s);
}

// A collection walker: records each "addfile".
struct Usage {
    // Must stay the first member: the runtime handles a Usage through an object pointer, so both
    // have to share one address.
    object ob;
    // Borrowed from the test. It is a pointer and not a vector because object_alloc runs no C++
    // constructors.
    std::vector<std::string> *files;
};

// Turns one report into "name @folder", taken from the second and third atoms. Shorter lists are
// skipped so that neither read goes past the end.
void usage_addfile(Usage *u, symbol *, long ac, atom *av)
{
    if (ac < 3) return;
    u->files->push_back(std::string(atom_getsym(av + 1)->name) + " @" + std::to_string(atom_getlong(av + 2)));
}

ruvclass *usage_class()
{
    // A static local is initialised once, so the class is registered a single time however often
    // this is called. It has no constructor method, as instances come straight from object_alloc.
    static ruvclass *c = [] {
        ruvclass *made = class_new("velltext_usage", nullptr, nullptr, sizeof(Usage), nullptr, 0, 0);
        class_addmethod(made, vell_method(usage_addfile), "addfile", atomtype_gimme, 0);
        class_register(S("nobox"), made);
        return made;
    }();
    return c;
}

short folder_of(const std::filesystem::path &p)
{
    short id = 0;
    char name[MAX_FILENAME_CHARS];
    // A non-fatal check, since gtest's fatal ones work only in functions returning void. On
    // failure the test goes on with whatever id was filled in.
    EXPECT_EQ(path_frompathname(p.c_str(), &id, name), 0) << p;
    return id;
}

TEST_F(VellText, LoadedPicturesAreCollectedAndFollowedWhenTheyMove)
{
    namespace fs = std::filesystem;
    const fs::path home =
        std::getenv("RUV_TEST_HOME") ? std::getenv("RUV_TEST_HOME") : fs::temp_directory_path();
    const fs::path a = home / "velltext_pictures_a", b = home / "velltext_pictures_b";
    fs::create_directories(a);
    fs::create_directories(b);
    // Overwrites, so a copy left by an earlier run does no harm. The file must be in place before
    // the box is made, because pictures are looked up then.
    fs::copy_file(fs::path(RUV_FIXTURES_DIR) / "vellpicture_red.png", a / "velltext_moving.png",
                  fs::copy_options::overwrite_existing);
    // Both folders join the search path up front, so the bare file name can be found before and
    // after the move.
    ASSERT_EQ(path_addnamed(PATH_LIST_SEARCH, a.c_str(), 0, 0), 0);
    ASSERT_EQ(path_addnamed(PATH_LIST_SEARCH, b.c_str(), 0, 0), 0);
    ConsoleCapture cap;
    object *box = text("@usepicture 1 @pictures velltext_moving.png vellpicture_missing.png");
    ASSERT_NE(box, nullptr);
    // Taken while the file is still in the first folder, to compare with its id after the move.
    const short before = folder_of(a / "velltext_moving.png");

    std::vector<std::string> files;
    auto *usage = static_cast<Usage *>(object_alloc(usage_class()));
    // The memory is raw until this is set, so it has to come before the first fileusage call.
    usage->files = &files;
    object_method(box, S("fileusage"), usage);
    EXPECT_EQ(files, (std::vector<std::string>{"velltext_moving.png @" + std::to_string(before)}))
        << "only the picture that was found";

    // Moves the file behind the box's back; the box learns of it through updatepath, which looks
    // its pictures up again.
    fs::rename(a / "velltext_moving.png", b / "velltext_moving.png");
    object_method(box, S("updatepath"));
    // The walker appends, so without this the old folder's entry would still be in the list.
    files.clear();
    object_method(box, S("fileusage"), usage);
    const short after = folder_of(b / "velltext_moving.png");
    EXPECT_NE(after, before);
    EXPECT_EQ(files, (std::vector<std::string>{"velltext_moving.png @" + std::to_string(after)}));
    t_jsurface *s = paint(box);
    EXPECT_TRUE(near(pixel(s, 10, 7), jrgba{1, 0, 0, 1}, 0.02)) << "the moved picture is shown again";
    jgraphics_surface_destroy(s);

    object_attr_setlong(box, S("usepicture"), 0);
    files.clear();
    object_method(box, S("fileusage"), usage);
    EXPECT_EQ(files, std::vector<std::string>{}) << "unused pictures are not collected";
    object_free(usage);
    const std::string missing = "can't find vellpicture_missing.png";
    // Creation gives one error and updatepath the second. Switching usepicture off adds none.
    EXPECT_EQ(cap.texts(1), (Texts{missing, missing})) << "looked up when made and when reloaded";
}

// ---- documents ---------------------------------------------------------------------------

TEST_F(VellText, SettingsAndLabelsSurviveSavingAndReopening)
{
    object *box = text(
        "@mode 0 @transition 2 @appearance 2 @text Off @texton On @automation quiet @automationon loud "
        "@usepicture 1 @pictures <none> vellpicture_blue.svg @outputmode 1 @rounded 4");
    ASSERT_NE(box, nullptr);
    dictionary *whole = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary(patcher_, whole), RUV_ERR_NONE);
    jsonwriter *w = jsonwriter_new();
    ASSERT_EQ(jsonwriter_writedictionary(w, whole), 0);
    ruv_handle out = nullptr;
    jsonwriter_getoutput(w, &out);
    // Copied into a string before the writer and the dictionary are freed; an absent output
    // becomes "" and makes the reopening fail with a readable message.
    const std::string saved = out && *out ? std::string(*out) : std::string();
    object_free(w);
    object_free(whole);

    jpatcher *reopened = ruvbench::patcher_from_text(saved);
    ASSERT_NE(reopened, nullptr) << saved;
    sched_dequeue();
    object *back = jpatcher_get_firstobject(reinterpret_cast<object *>(reopened));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(object_attr_getlong(back, S("mode")), 0);
    EXPECT_EQ(object_attr_getlong(back, S("transition")), 2);
    EXPECT_EQ(object_attr_getlong(back, S("appearance")), 2);
    EXPECT_EQ(object_attr_getlong(back, S("outputmode")), 1);
    EXPECT_EQ(object_attr_getlong(back, S("usepicture")), 1);
    EXPECT_EQ(object_attr_getfloat(back, S("rounded")), 4);
    // Symbols are unique per text, so comparing the pointers compares the words.
    EXPECT_EQ(object_attr_getsym(back, S("text")), S("Off"));
    EXPECT_EQ(object_attr_getsym(back, S("texton")), S("On"));
    // The automation labels are checked through the enum, which also shows that it is rebuilt when
    // a patcher is opened.
    EXPECT_EQ(enum_of(back), "quiet loud");
    symbol *pictures[2] = {nullptr, nullptr};
    EXPECT_EQ(object_attr_getsym_array(back, S("pictures"), 2, pictures), 2);
    EXPECT_EQ(pictures[0], S("<none>"));
    EXPECT_EQ(pictures[1], S("vellpicture_blue.svg"));
    // The saved text names the SVG file but must not carry its contents, whose opening tag would
    // give it away.
    EXPECT_EQ(saved.find("<svg"), std::string::npos) << "picture files are not saved";
    object_free(reopened);
}

}  // namespace
