// The boxes that hold a value (number, flonum, toggle, radiogroup, slider, rslider)
// and the button: what reaches the recorder on their outlet, and what an attached
// client hears, for each message in, for "getvalueof"/"setvalueof", and for the
// mouse and keys a locked view passes on.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "builtins_support.h"
#include "legacy_paste.h"
#include "ruv/attr.h"
#include "ruv/fontinfo.h"
#include "ruv/jbox.h"
#include "ruv/jfont.h"
#include "ruv/jpatcher_api.h"
#include "ruv/patcher.h"
#include "ruv/registry.h"
#include "ruv/sysmem.h"

namespace {

using namespace builtins_test;

// A client attached to the box: logs every notification but the kernel's own
// attribute traffic.
struct Client {
    // Must stay the first member: the kernel treats a pointer to a Client as a pointer to its
    // object header.
    object ob;
};

// Writes to the same log as the outlet recorder, so the tables check order too: "o0 int 5" before
// "modified" means the value is sent before clients are told.
void client_notify(Client *, symbol *, symbol *msg, void *, void *)
{
    if (msg && msg != gensym("attr_modified") && msg != gensym("setvalueof")) Log::get().add(msg->name);
}

ruvclass *client_class()
{
    // The static local registers the class on the first call only; later calls return the same
    // class.
    static ruvclass *c = [] {
        ruvclass *r = class_new("valueboxes_test_client", nullptr, nullptr, sizeof(Client), nullptr, 0);
        // With atomtype_cant the method is called with its raw C arguments, not with a list of
        // atoms, so the signature of client_notify must match what a notification passes.
        class_addmethod(r, as_method(client_notify), "notify", atomtype_cant, 0);
        class_register(gensym("nobox"), r);
        return r;
    }();
    return c;
}

// A value box with its outlet recorded and a client attached.
class Watched {
public:
    Watched(const char *classname, std::vector<atom> args) : box(classname, std::move(args))
    {
        client_ = static_cast<object *>(object_alloc(client_class()));
        // Attaching is skipped when the box could not be made; the test then stops at its own
        // check of w.box.
        if (box) object_attach_byptr_register(client_, box.obj(), gensym("nobox"));
    }
    // The client is detached and freed while the box still exists, since the box member is
    // destroyed only after this body. Freeing the client without detaching would leave the box
    // notifying a dead object.
    ~Watched()
    {
        if (box) object_detach_byptr(client_, box.obj());
        object_free(client_);
    }
    Box box;

private:
    object *client_ = nullptr;
};

using MouseFn = long (*)(object *, object *, double, double, long);
using KeyFn = long (*)(object *, object *, long, long, long);

// Calls the box's own mouse method directly, with a null view and no modifiers, so no window is
// needed. A failed ASSERT here returns from this helper only; the calling test goes on.
void mouse(Box &b, const char *what, double x, double y)
{
    auto fn = reinterpret_cast<MouseFn>(zgetfn(b.obj(), gensym(what)));
    ASSERT_NE(fn, nullptr) << what;
    fn(b.obj(), nullptr, x, y, 0);
}

void keys(Box &b, std::vector<long> codes)
{
    auto fn = reinterpret_cast<KeyFn>(zgetfn(b.obj(), gensym("key")));
    ASSERT_NE(fn, nullptr);
    // One code stands for either kind of key. A negative code is passed as the key code with no
    // character, a positive one as the character with key code 0: kReturn gives (-4, 0, 0) and '4'
    // gives (0, 0, 52).
    for (long c : codes) fn(b.obj(), nullptr, c < 0 ? c : 0, 0, c < 0 ? 0 : c);
}

std::string value_of(Box &b)
{
    // Starting from a zero count and a null pointer leaves it to the call to allocate the atoms,
    // which are freed here once they are turned into text. Each atom's text begins with a space,
    // hence "value 7".
    long ac = 0;
    atom *av = nullptr;
    if (object_getvalueof(b.obj(), &ac, &av) != RUV_ERR_NONE) return "error";
    std::string s = "value" + atoms_text(ac, av);
    sysmem_freeptr(av);
    return s;
}

// Negative, so that keys() can tell them from typed characters.
constexpr long kEscape = -3, kReturn = -4, kTab = -5;

// One table row: the class and its arguments, the steps that drive the box, and the complete log
// those steps must leave, with outlet lines and notifications mixed in order.
struct ValueCase {
    const char *label;
    const char *classname;
    std::vector<atom> args;
    std::function<void(Box &)> drive;
    Texts expected;
};

// Boxes belong to a patcher: the one bound as the current patcher while they are made.
class InPatcher : public BuiltinsTest {
protected:
    void SetUp() override
    {
        BuiltinsTest::SetUp();
        jpatcher_api_init();
        patcher_ = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher_, nullptr);
        // The previous binding is kept so that TearDown can put it back; later tests would
        // otherwise see this test's patcher as the current one.
        saved_ = gensym("#P")->thing;
        gensym("#P")->thing = patcher_;
    }
    void TearDown() override
    {
        // Unbinds the patcher before freeing it, so that "#P" never points to a freed object.
        gensym("#P")->thing = saved_;
        if (patcher_) object_free(patcher_);
        BuiltinsTest::TearDown();
    }
    object *patcher_ = nullptr;
    void *saved_ = nullptr;
};

class ValueBoxes : public InPatcher, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ValueBoxes, MessagesInAndOut)
{
    const ValueCase &c = GetParam();
    // The box and its client live only inside the test body, so both are gone before TearDown
    // frees the patcher.
    Watched w(c.classname, c.args);
    ASSERT_TRUE(w.box) << c.label;
    c.drive(w.box);
    EXPECT_EQ(log(), c.expected) << c.label;
}

const ValueCase kCases[] = {
    {"number keeps, shows and sends what it gets; floats go toward zero",
     "number",
     {},
     [](Box &b) {
         // Truncation shows in both signs: 2.7 gives 2 and -2.7 gives -2, where rounding down
         // would give -3. The list uses its first item, 3, and the bang sends that again without
         // "modified".
         b.send(0, 5);
         b.send(0, 2.7);
         b.send(0, -2.7);
         b.list(0, {A(3), A(4)});
         b.bang();
     },
     {"o0 int 5", "modified", "o0 int 2", "modified", "o0 int -2", "modified", "o0 int 3", "modified",
      "o0 int 3"}},
    {"number: whole numbers keep every digit, floats beyond their range are refused",
     "number",
     {},
     [](Box &b) {
         // This is 2^53 + 1, which a double cannot hold, so passing through one would give ...992.
         // 1e19 is above the 64-bit signed maximum of about 9.22e18: it sends nothing, and the
         // bang still finds the old number.
         b.send(0, static_cast<atom_long>(9007199254740993LL));
         b.send(0, 1e19);
         b.bang();
     },
     {"o0 int 9007199254740993", "modified", "o0 int 9007199254740993"}},
    {"number: set only keeps, a non-finite float or a word changes nothing",
     "number",
     {},
     [](Box &b) {
         // The 7 is stored silently, then NaN, infinity and a symbol leave it alone, so the only
         // output is the one from the bang.
         b.message(0, "set", {A(7)});
         b.send(0, std::nan(""));
         b.send(0, static_cast<double>(INFINITY));
         b.message(0, "set", {A("x")});
         b.bang();
         Log::get().add(value_of(b));
     },
     {"o0 int 7", "value 7"}},
    {"flonum holds floats",
     "flonum",
     {},
     [](Box &b) {
         b.send(0, 0.5);
         // An int is kept as a float: the outlet sends float 3 and the value reads back as 3.0.
         b.send(0, 3);
         Log::get().add(value_of(b));
     },
     {"o0 float 0.5", "modified", "o0 float 3", "modified", "value 3.0"}},
    {"setvalueof sets and sends, getvalueof reads",
     "number",
     {},
     [](Box &b) {
         atom a = A(12);
         // Setting through the kernel acts like a message in: one output, then one "modified".
         object_setvalueof(b.obj(), 1, &a);
         Log::get().add(value_of(b));
     },
     {"o0 int 12", "modified", "value 12"}},
    {"toggle: bang flips, a number is on when not zero, set only sets",
     "toggle",
     {},
     [](Box &b) {
         b.bang();
         b.bang();
         b.send(0, 5);
         b.send(0, 0.0);
         // 0.25 counts as on, so the float is tested against zero before any truncation. The
         // silent set to 0 then makes the bang give 1 again; without it the bang would have
         // flipped 1 to 0.
         b.send(0, 0.25);
         b.message(0, "set", {A(0)});
         b.bang();
     },
     {"o0 int 1", "modified", "o0 int 0", "modified", "o0 int 1", "modified", "o0 int 0", "modified",
      "o0 int 1", "modified", "o0 int 1", "modified"}},
    {"toggle: a click flips",
     "toggle",
     {},
     [](Box &b) {
         mouse(b, "mousedown", 5, 5);
         mouse(b, "mousedown", 5, 5);
     },
     {"o0 int 1", "modified", "o0 int 0", "modified"}},
    {"button: a click or any message bangs, and nothing is modified",
     "button",
     {},
     [](Box &b) {
         b.bang();
         b.send(0, 3);
         b.send(0, 1.5);
         b.list(0, {A(1), A(2)});
         b.message(0, "foo", {A(1)});
         mouse(b, "mousedown", 5, 5);
     },
     {"o0 bang", "o0 bang", "o0 bang", "o0 bang", "o0 bang", "o0 bang"}},
    {"slider: 0 … size - 1, clipped",
     "slider",
     {A("@size"), A(101)},
     [](Box &b) {
         // With size 101 the top is 100: 150 becomes 100, -3 becomes 0 and 40.9 is cut to 40. The
         // set to 60 shows only when the value is read.
         b.send(0, 150);
         b.send(0, -3);
         b.send(0, 40.9);
         b.message(0, "set", {A(60)});
         Log::get().add(value_of(b));
     },
     {"o0 int 100", "modified", "o0 int 0", "modified", "o0 int 40", "modified", "value 60"}},
    {"rslider: low and high clipped to min … min + size - 1, sent as a list",
     "rslider",
     {A("@min"), A(10), A("@size"), A(20)},
     [](Box &b) {
         b.list(0, {A(12), A(15)});
         // The range is 10 to 29. 100 and 0 clip to 29 and 10 and are then put in order, giving 10
         // 29. A single number, such as the 17 below, sets both ends.
         b.list(0, {A(100), A(0)});
         b.message(0, "set", {A(13), A(14)});
         b.bang();
         b.send(0, 17);
     },
     {"o0 list 12 15", "modified", "o0 list 10 29", "modified", "o0 list 13 14", "o0 list 17 17",
      "modified"}},
    {"a range made smaller holds the value kept within it",
     "slider",
     {},
     [](Box &b) {
         b.send(0, 90);
         // Size 50 makes 49 the top, so the kept 90 drops to 49 at once. The change itself sends
         // nothing and notifies no "modified"; the bang shows the new value.
         object_attr_setlong(b.obj(), gensym("size"), 50);
         Log::get().add(value_of(b));
         b.bang();
     },
     {"o0 int 90", "modified", "value 49", "o0 int 49"}},
    {"rslider: moving the range moves the ends into it",
     "rslider",
     {},
     [](Box &b) {
         b.list(0, {A(10), A(100)});
         // Raising min to 20 lifts the low end from 10 to 20. With size 50 the range becomes 20 to
         // 69, which brings the high end from 100 down to 69.
         object_attr_setlong(b.obj(), gensym("min"), 20);
         object_attr_setlong(b.obj(), gensym("size"), 50);
         Log::get().add(value_of(b));
     },
     {"o0 list 10 100", "modified", "value 20 69"}},
    {"radiogroup: fewer check boxes keep the bits they still have",
     "radiogroup",
     {A("@itemtype"), A(1), A("@size"), A(3)},
     [](Box &b) {
         // 7 is binary 111, all three boxes checked. With two boxes left only the low two bits
         // remain, which is 3.
         b.send(0, 7);
         object_attr_setlong(b.obj(), gensym("size"), 2);
         Log::get().add(value_of(b));
     },
     {"o0 int 7", "modified", "value 3"}},
    {"rslider: 0 … 127 unless given",
     "rslider",
     {},
     [](Box &b) {
         b.list(0, {A(-4), A(300)});
         Log::get().add(value_of(b));
     },
     {"o0 list 0 127", "modified", "value 0 127"}},
    {"radiogroup: one check box is 0 or 1",
     "radiogroup",
     {A("@itemtype"), A(1), A("@size"), A(1)},
     [](Box &b) {
         b.send(0, 5);
         b.send(0, 0);
         mouse(b, "mousedown", 5, 5);
     },
     {"o0 int 1", "modified", "o0 int 0", "modified", "o0 int 1", "modified"}},
    {"radiogroup: round buttons give the index, clipped",
     "radiogroup",
     {A("@size"), A(3)},
     [](Box &b) {
         // Three buttons have the indices 0 to 2, so 7 becomes 2 and -1 becomes 0.
         b.send(0, 7);
         b.send(0, -1);
     },
     {"o0 int 2", "modified", "o0 int 0", "modified"}},
    {"number: a locked drag changes by one a pixel, a click sends",
     "number",
     {},
     [](Box &b) {
         // The press sends the current 0 without "modified". Moving up from y 10 to 7 adds 3, the
         // repeated drag at 7 sends nothing because the value is unchanged, and moving down to 12
         // takes off 5, giving -2.
         mouse(b, "mousedown", 20, 10);
         mouse(b, "mousedrag", 20, 7);
         mouse(b, "mousedrag", 20, 7);
         mouse(b, "mousedrag", 20, 12);
     },
     {"o0 int 0", "o0 int 3", "modified", "o0 int -2", "modified"}},
    {"number: digits go with Return or Tab, Escape gives them up",
     "number",
     {},
     [](Box &b) {
         // Nothing is sent while digits are typed. Return sends 42 and Tab sends -7; the 9 is
         // dropped by Escape, so the bang repeats -7.
         keys(b, {'4', '2', kReturn});
         keys(b, {'-', '7', kTab});
         keys(b, {'9', kEscape});
         b.bang();
     },
     {"o0 int 42", "modified", "o0 int -7", "modified", "o0 int -7"}},
    {"number: typed digits go when the box loses the focus or is clicked",
     "number",
     {},
     [](Box &b) {
         keys(b, {'5', '1'});
         auto lost = reinterpret_cast<long (*)(object *, object *)>(zgetfn(b.obj(), gensym("focuslost")));
         ASSERT_NE(lost, nullptr);
         lost(b.obj(), nullptr);
         keys(b, {'6'});
         // The press commits the pending 6 and sends it once, with no second output for the click.
         // The drag then starts from that 6, so one pixel up gives 7.
         mouse(b, "mousedown", 20, 10);
         mouse(b, "mousedrag", 20, 9);
     },
     {"o0 int 51", "modified", "o0 int 6", "modified", "o0 int 7", "modified"}},
    {"flonum: typed with a point",
     "flonum",
     {},
     [](Box &b) {
         keys(b, {'-', '1', '.', '2', '5', kReturn});
     },
     {"o0 float -1.25", "modified"}},
};

INSTANTIATE_TEST_SUITE_P(Table, ValueBoxes, ::testing::ValuesIn(kCases));

// The colour chooser's opacity slider is typed with a lone "@" among its settings:
// every setting around it still takes.
TEST_F(InPatcher, ASliderTakesItsSettingsAroundALoneAt)
{
    ConsoleCapture cap;
    // "@knobcolor" stands after the lone "@", so its value below shows that reading goes on past
    // it. The capture opened before the box was made must stay empty, so no setting may cause a
    // console message either.
    Box b("slider", {A("@thickness"), A(25), A("@size"), A(101), A("@knobshape"), A(3), A("@bgcolor"), A(0),
                     A(0), A(0), A(0), A("@"), A("@knobcolor"), A(0.6), A(0.6), A(0.6), A(1.)});
    ASSERT_TRUE(b);
    EXPECT_EQ(cap.texts(), Texts{});
    EXPECT_EQ(object_attr_getlong(b.obj(), gensym("size")), 101);
    EXPECT_EQ(object_attr_getlong(b.obj(), gensym("knobshape")), 3);
    EXPECT_EQ(object_attr_getfloat(b.obj(), gensym("thickness")), 25);
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(b.obj(), gensym("knobcolor"), &ac, &av), RUV_ERR_NONE);
    EXPECT_EQ(atoms_text(ac, av), " 0.6 0.6 0.6 1.0");
    sysmem_freeptr(av);
}

// The kernel takes a box class that answers "getvalueof" and "setvalueof" for one
// that holds a value; the button holds none.
TEST_F(InPatcher, TheValueBoxClassesAreValueHolding)
{
    for (const char *name : {"number", "flonum", "toggle", "radiogroup", "slider", "rslider"}) {
        ruvclass *c = class_findbyname(gensym("box"), gensym(name));
        ASSERT_NE(c, nullptr) << name;
        EXPECT_TRUE(c->flags & CLASS_FLAG_PARAMETER) << name;
    }
    ruvclass *button = class_findbyname(gensym("box"), gensym("button"));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->flags & CLASS_FLAG_PARAMETER);
}

// A float box steps by the digit under the press: tenths under the first decimal.
TEST_F(InPatcher, FlonumDragStepsByTheDigitPressed)
{
    Box b("flonum");
    ASSERT_TRUE(b);
    b.message(0, "set", {A(1.25)});
    Log::get().clear();
    // The text starts 12 pixels in: press the middle of the "2".
    const double size = jbox_get_fontsize(b.obj());
    // The widths measured here locate the "2" only while this font and size match what the box
    // draws with.
    t_jfont *font = jfont_create("Arial", 0, 0, size > 0 ? size : 12);
    ASSERT_NE(font, nullptr);
    double before = 0, after = 0, h = 0;
    jfont_text_measure(font, "1.", &before, &h);
    jfont_text_measure(font, "1.2", &after, &h);
    jfont_destroy(font);
    const double x = 12 + (before + after) / 2;
    mouse(b, "mousedown", x, 10);
    // Three pixels up at a tenth each add 0.3, and the hundredths stay: 1.25 becomes 1.55. No
    // client is attached here, so no "modified" appears in the log.
    mouse(b, "mousedrag", x, 7);
    EXPECT_EQ(log(), (Texts{"o0 float 1.25", "o0 float 1.55"}));
}

// Typed "x y size" (and legacy lines, through the same "stdargs") make a square.
TEST_F(InPatcher, ToggleAndButtonTakeASquareFromTheirArguments)
{
    for (const char *name : {"toggle", "button"}) {
        Box b(name, {A(10), A(20), A(15)});
        ASSERT_TRUE(b) << name;
        rect r{};
        jbox_get_patching_rect(b.obj(), &r);
        EXPECT_EQ(r.x, 10) << name;
        EXPECT_EQ(r.y, 20) << name;
        EXPECT_EQ(r.width, 15) << name;
        EXPECT_EQ(r.height, 15) << name;
    }
}

// Legacy lines reach each class's "stdargs": toggle and button "x y size" make a
// square; number and flonum "x y width font ..." keep the place, width and font
// size, at the box's own height; a message box's "x y width font text" keeps its text.
TEST_F(InPatcher, LegacyLinesMakeTheBoxesWithTheirRectangles)
{
    struct Legacy {
        const char *line;
        const char *classname;
        rect r;  // height 0: whatever the box's text takes, but some
        // 0 means the font size is not checked, as for toggle and button.
        double fontsize;
    };
    // The 9 in a legacy line is converted by fontinfo_getsize, so the expected size comes from the
    // same function and is not written as a plain 9.
    const double legacy9 = fontinfo_getsize(9);
    // Where the line leaves something out, the rectangle shows the default: a toggle without a
    // size is 20 by 20, and the number boxes, whose lines give no height, are 22 high.
    const Legacy cases[] = {
        {"#P toggle 30 40 15;", "toggle", {30, 40, 15, 15}, 0},
        {"#P button 35 45 18;", "button", {35, 45, 18, 18}, 0},
        {"#P toggle 30 40;", "toggle", {30, 40, 20, 20}, 0},
        {"#P number 50 60 35 9 0 0 0 3 0 0 0 221 221 221 222 222 222 0 0 0;",
         "number",
         {50, 60, 35, 22},
         legacy9},
        {"#P flonum 55 65 40 9 0 0 0 3 0 0 0 221 221 221 222 222 222 0 0 0;",
         "flonum",
         {55, 65, 40, 22},
         legacy9},
        {"#P message 20 30 80 9 go 1;", "message", {20, 30, 80, 0}, legacy9},
    };
    for (const Legacy &c : cases) {
        // Gives the box in the patcher; the object it holds has to be fetched from it before its
        // class name can be compared.
        object *b = paste_legacy(reinterpret_cast<jpatcher *>(patcher_), c.line);
        ASSERT_NE(b, nullptr) << c.line;
        EXPECT_EQ(object_classname(jbox_get_object(b)), gensym(c.classname)) << c.line;
        rect r{};
        jbox_get_patching_rect(b, &r);
        EXPECT_EQ(r.x, c.r.x) << c.line;
        EXPECT_EQ(r.y, c.r.y) << c.line;
        EXPECT_EQ(r.width, c.r.width) << c.line;
        // Only the message case has height 0. Its height depends on its text, so any positive
        // height passes.
        if (c.r.height > 0) {
            EXPECT_EQ(r.height, c.r.height) << c.line;
        } else {
            EXPECT_GT(r.height, 0) << c.line;
        }
        if (c.fontsize > 0) {
            EXPECT_EQ(jbox_get_fontsize(b), c.fontsize) << c.line;
        }
    }
}

}  // namespace
