// A parameter's value as text in every unit style and type, text read back with its
// units and as note names, custom units through the "sprintf" class (formats it
// refuses among them), and the owner-facing entry points.
#include <cmath>
#include <string>

#include "console_capture.h"
#include "parameter_fixture.h"

// Drives the conversion between parameter values and text in both directions and compares the
// results with tables of expected strings and numbers. Most tests build a Shaped, which makes an
// ownerless parameter object, sets type, range and style through attributes, and then asks for
// text or a value. Custom units are tested twice: through a parameter's units attribute, and by
// sending messages straight to a "sprintf" object, whose class has to be registered before it is
// made by name. The last test uses boxes from the patcher fixture, because the owner-facing calls
// start from an owner and reach its parameter from there.
extern "C" void sprintf_initclass(void);

namespace paramtest {

namespace {

// A parameter object with no owner, of a type, style and range.
struct Shaped {
    // Made before the constructor body runs, since the attribute setters called there already need
    // it. The destructor frees it.
    object *p = static_cast<object *>(object_new(S("nobox"), S("param_object"), nullptr));
    Shaped(long type, long style, double lo, double hi, const char *units = "")
    {
        long_attr("parameter_type", type);
        // An enum takes its range from its items, here off = 0 and on = 1, so lo and hi are
        // ignored for it.
        if (type == PARAM_TYPE_ENUM) {
            atom items[2];
            atom_setsym(items, S("off"));
            atom_setsym(items + 1, S("on"));
            object_attr_setvalueof(p, S("parameter_enum"), 2, items);
        } else {
            float_attr("parameter_mmin", lo);
            float_attr("parameter_mmax", hi);
            float_attr("parameter_mmin", lo);  // an Int range follows the maximum once set
        }
        long_attr("parameter_unitstyle", style);
        // Empty units leave the attribute unset, which is how the style 9 row without units in the
        // first table comes to expect plain "2.50".
        if (units[0]) object_attr_setsym(p, S("parameter_units"), S(units));
    }
    ~Shaped() { object_free(p); }
    void long_attr(const char *name, long v)
    {
        atom a;
        atom_setlong(&a, v);
        object_attr_setvalueof(p, S(name), 1, &a);
    }
    void float_attr(const char *name, double v)
    {
        atom a;
        atom_setfloat(&a, v);
        object_attr_setvalueof(p, S(name), 1, &a);
    }
    std::string text(double x)
    {
        // The prefilled word shows whether the call wrote anything: a refused conversion leaves
        // "untouched" behind, and the blob and file test relies on that.
        char buffer[256] = "untouched";
        param_object_parameter_valuetostring(p, buffer, sizeof buffer, x);
        return buffer;
    }
    // start is what the variable holds before the call. A text that changes nothing returns it, so
    // a start other than 0 tells "kept" from "read as 0".
    double value(const char *text, double start = 0)
    {
        double v = start;
        param_object_parameter_stringtovalue(p, &v, text);
        return v;
    }
};

constexpr long F = PARAM_TYPE_FLOAT, I = PARAM_TYPE_INT, E = PARAM_TYPE_ENUM;

}  // namespace

struct TextCase {
    long type, style;
    double value;
    const char *text;
};

TEST(ParamText, EveryStyleWritesItsForm)
{
    // Style 2 keeps three significant digits and moves to seconds at large values: 5 gives "5.00
    // ms", 25 "25.0 ms", 250 "250 ms" and 2500 "2.50 s", but -300 keeps two decimals. Halves round
    // away from zero (2.5 to "3", -2.5 to "-3"), while an Int in style 5 drops its fraction, 99.9
    // giving "99 %".
    const TextCase cases[] = {
        {F, 10, 0.126, "0.13"},   {I, 10, 2.5, "3"},          {I, 10, -2.5, "-3"},
        {F, 0, 2.5, "3"},         {F, 1, 1, "1.00"},          {F, 2, 5, "5.00 ms"},
        {F, 2, 25, "25.0 ms"},    {F, 2, 250, "250 ms"},      {F, 2, 2500, "2.50 s"},
        {F, 2, 25000, "25.0 s"},  {F, 2, -300, "-300.00 ms"}, {F, 3, 440, "440 Hz"},
        {F, 3, 1500, "1.50 kHz"}, {F, 3, 15000, "15.0 kHz"},  {F, 4, -6.02, "-6.0 dB"},
        {F, 4, -12.4, "-12 dB"},  {F, 4, 12.4, "12 dB"},      {F, 4, -70, "-inf dB"},
        {I, 5, 99.9, "99 %"},     {F, 5, 5, "5.00 %"},        {F, 5, 50, "50.0 %"},
        {F, 5, 150, "150 %"},     {F, 6, -0.4, "C"},          {F, 6, -3.6, "4L"},
        {F, 6, 2.5, "3R"},        {F, 7, -2.5, "-3 st"},      {F, 7, 0, "0 st"},
        {F, 7, 1.2, "+1 st"},     {F, 8, 60, "C3"},           {F, 8, 0, "C-2"},
        {F, 8, 127, "G8"},        {F, 8, 13, "C#-1"},         {F, 8, -1, "-"},
        {F, 8, 128, "+"},         {E, 10, 1, "on"},           {E, 4, 0.4, "off"},
        {F, 9, 2.5, "2.50"},  // custom without units is native
    };
    for (const TextCase &c : cases) {
        // The range is wide enough that clipping alters no row. Notes -1 and 128 in style 8 must
        // arrive unclipped, or they would come out as the end notes instead of "-" and "+".
        Shaped p(c.type, c.style, c.type == I ? -100 : -50000, c.type == I ? 127 : 50000);
        EXPECT_EQ(p.text(c.value), c.text)
            << "type " << c.type << " style " << c.style << " value " << c.value;
    }
}

TEST(ParamText, ValuesAreClippedToTheRangeBeforeTheyAreWritten)
{
    Shaped p(F, 2, 0, 1000);
    EXPECT_EQ(p.text(-5), "0.00 ms");
    // Clipping comes before the unit is chosen: 5000 becomes 1000, which is then written as one
    // second.
    EXPECT_EQ(p.text(5000), "1.00 s");
    // The range is that of the two items, so 7 is clipped to index 1.
    Shaped e(E, 10, 0, 0);
    EXPECT_EQ(e.text(7), "on");
}

struct ValueCase {
    long type, style;
    const char *text;
    double value;
};

TEST(ParamText, TextsReadBackWithTheirUnits)
{
    // Reading is not an exact inverse of writing. Unit letters match in any case ("1.5S" is 1500),
    // but enum items match exactly, so "ON" gives -1. Left pan drops its fraction ("2.4L" is -2)
    // while right pan keeps it. Int types and style 0 cut towards zero, -3.7 giving -3.
    const ValueCase cases[] = {
        {F, 2, "2.5 s", 2500},   {F, 2, "2.5", 2.5},    {F, 2, "250 ms", 250},   {F, 2, "1.5S", 1500},
        {F, 3, "1.5 khz", 1500}, {F, 3, "440 Hz", 440}, {F, 4, "-6 dB", -6},     {F, 5, "99 %", 99},
        {F, 6, "4L", -4},        {F, 6, "2.4L", -2},    {F, 6, "2.4R", 2.4},     {F, 6, "C", 0},
        {F, 6, "-7", -7},        {F, 7, "+3 st", 3},    {F, 8, "C3", 60},        {F, 8, "c#2", 49},
        {F, 8, "C-2", 0},        {F, 8, "60", 60},      {F, 8, "G8", 127},       {F, 8, "A#-1", 22},
        {I, 10, "3.7", 3},       {I, 10, "-3.7", -3},   {F, 10, "0.126", 0.126}, {F, 0, "-2.9", -2},
        {E, 10, "on", 1},        {E, 10, "ON", -1},     {E, 8, "off", 0},        {F, 9, "12 Hz", 12},
    };
    for (const ValueCase &c : cases) {
        // Reading does not clip, unlike writing: 2500, 1500 and 127 are expected although the
        // range ends at 100.
        Shaped p(c.type, c.style, -100, 100);
        EXPECT_DOUBLE_EQ(p.value(c.text), c.value)
            << "type " << c.type << " style " << c.style << " '" << c.text << "'";
    }
}

TEST(ParamText, UnreadableTextsKeepTheValueAndExtremesStaySound)
{
    Shaped ms(F, 2, 0, 100);
    EXPECT_DOUBLE_EQ(ms.value("", 7), 7);
    Shaped db(F, 4, -100, 100);
    // The infinity is passed through as it is, not raised to the minimum of -100.
    EXPECT_EQ(db.value("-inf dB"), -INFINITY);
    // An integer style given an infinite text holds at the end of its range
    // instead of making an undefined conversion.
    Shaped integer(I, 0, 0, 100);
    // The end meant here is that of a 32-bit integer, not the parameter's own minimum of 0.
    EXPECT_DOUBLE_EQ(integer.value("-INF"), -2147483648.0);
    Shaped note(F, 8, 0, 127);
    // A text that is no note overwrites the value with -1, whereas an empty text keeps it.
    EXPECT_DOUBLE_EQ(note.value("xyz"), -1);
    // The longest numbers are cut to the buffer.
    Shaped huge(F, 1, -1e300, 1e300);
    // 1e300 with two decimals takes 301 digits plus ".00", 304 characters, so the 256-byte buffer
    // keeps 255 and the terminator.
    EXPECT_EQ(huge.text(1e300).size(), 255u);
    EXPECT_EQ(huge.text(1e300).substr(0, 4), "1000");
}

TEST(ParamText, BlobsAndFilesHaveNoNativeText)
{
    for (long type : {PARAM_TYPE_BLOB, PARAM_TYPE_FILE}) {
        Shaped p(type, 10, 0, 1);
        // Capturing starts once the object is built, so just the two conversions below can add
        // messages, one error each.
        ConsoleCapture cap;
        EXPECT_EQ(p.text(1), "untouched");
        EXPECT_DOUBLE_EQ(p.value("12", 5), 5);
        EXPECT_EQ(cap.texts(1), (std::vector<std::string>{"error in native unit style resolution",
                                                          "error in native unit style resolution"}));
    }
}

TEST(ParamText, NoteNamesBothWays)
{
    // The octave is the note divided by 12, less 2, and the remainder picks the name: 127 is 10 *
    // 12 + 7, so G in octave 8, and 23 is 1 * 12 + 11, so B in octave -1.
    const struct {
        long note;
        const char *name;
    } names[] = {{0, "C-2"}, {11, "B-2"}, {12, "C-1"}, {23, "B-1"},
                 {24, "C0"}, {60, "C3"},  {61, "C#3"}, {127, "G8"}};
    char buffer[16];
    for (const auto &n : names) {
        param_object_parameter_num2note(n.note, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, n.name);
        EXPECT_EQ(param_object_parameter_note2num(n.name), n.note) << n.name;
    }
    // The last argument shifts the octave number: with 1, note 60 is C4 instead of C3. Notes below
    // the range still give "-".
    param_object_parameter_cnote2str(60, buffer, sizeof buffer, 1);
    EXPECT_STREQ(buffer, "C4");
    param_object_parameter_cnote2str(-3, buffer, sizeof buffer, 1);
    EXPECT_STREQ(buffer, "-");
    // A size of 2 leaves room for one character and the terminator, so the octave is cut off.
    param_object_parameter_num2note(60, buffer, 2);
    EXPECT_STREQ(buffer, "C");
}

TEST(ParamText, NumbersAndUnitsAreReadInAnyCase)
{
    const struct {
        const char *text;
        double value;
        const char *unit;
    } cases[] = {{"2.5 s", 2.5, "S"}, {"1.5 khz", 1.5, "KHZ"}, {"-inf db", -INFINITY, "DB"},
                 {"7 st", 7, "ST"},   {"30", 30, ""},          {"x", 0, ""}};
    for (const auto &c : cases) {
        double v = 99;
        // Three letters and the terminator fill this buffer exactly, as "KHZ" does. The prefilled
        // "zz" proves that a text without a unit clears it.
        char unit[4] = "zz";
        param_object_get_value_and_unit(c.text, &v, unit);
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_STREQ(unit, c.unit) << c.text;
    }
    // Empty text differs from unreadable text: "x" above sets the number to 0, while "" leaves it
    // at 99. The unit is cleared in both cases.
    double v = 99;
    char unit[4] = "zz";
    param_object_get_value_and_unit("", &v, unit);
    EXPECT_EQ(v, 99);
    EXPECT_STREQ(unit, "");
}

TEST(ParamText, CustomUnitsAreFormattedOrAppended)
{
    // Units without a conversion are appended to the native text after a space. Otherwise they are
    // a format, and the value goes to each conversion in the form it needs: %d gets 2.5 rounded to
    // 3, %s gets the native text "2.50", and "%g %% of %ld" uses the value twice.
    const struct {
        long type;
        const char *units;
        double value;
        const char *text;
    } cases[] = {
        {F, "Hz", 2.5, "2.50 Hz"},
        {F, "%.1f Hz", 2.5, "2.5 Hz"},
        {F, "%d steps", 2.5, "3 steps"},
        {I, "%+05d", 7, "+0007"},
        {F, "[%s]", 2.5, "[2.50]"},
        {F, "%e", 2.5, "2.500000e+00"},
        {F, "%g %% of %ld", 2.5, "2.5 % of 3"},
        // Formats the class refuses make no object: native text, a space, the units.
        {F, "%n", 2.5, "2.50 %n"},
        {F, "%*d", 2.5, "2.50 %*d"},
        {F, "%p", 2.5, "2.50 %p"},
        {F, "50%", 2.5, "2.50 50%"},
        {F, "%99999d", 2.5, "2.50 %99999d"},
        {F, "%#d", 2.5, "2.50 %#d"},
        {F, "%.3c", 2.5, "2.50 %.3c"},
        {I, "%#x %o", 31, "0x1f 37"},
        {F, "%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d", 1, "1.00 %d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d"},
    };
    for (const auto &c : cases) {
        Shaped p(c.type, 9, 0, 100, c.units);
        EXPECT_EQ(p.text(c.value), c.text) << c.units;
    }
    // Sixteen conversions are the most a format may hold; the row with seventeen above falls back
    // to native text.
    Shaped sixteen(F, 9, 0, 100, "%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d%d");
    EXPECT_EQ(sixteen.text(1), "1111111111111111");
    // A long result is cut to the buffer.
    Shaped wide(F, 9, 0, 100, "%300d");
    // The full result is 299 spaces and a 1, so the seven characters that fit are all spaces.
    char small[8];
    param_object_parameter_valuetostring(wide.p, small, sizeof small, 1);
    EXPECT_STREQ(small, "       ");
}

TEST(ParamText, SprintfAnswersTypedArgumentsAndChecksWhatItIsGiven)
{
    // Needed before object_new_typed, which finds the class by name. This test makes the object
    // itself, not through a parameter.
    sprintf_initclass();
    atom format;
    atom_setsym(&format, S("%s=%5.2f (%c)"));
    object *f = static_cast<object *>(object_new_typed(S("box"), S("sprintf"), 1, &format));
    ASSERT_NE(f, nullptr);
    long n = 0;
    atom *av = nullptr;
    // Hands back an array with one atom for each conversion, already of the type that conversion
    // expects. The caller fills in the values, passes the array to eval and frees it.
    object_method(f, S("getargs"), &n, &av);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(atom_gettype(av), atomtype_sym);
    EXPECT_EQ(atom_gettype(av + 1), atomtype_float);
    EXPECT_EQ(atom_gettype(av + 2), atomtype_long);
    atom_setsym(av, S("gain"));
    // %5.2f pads to five characters, which is why the expected text has a space after the equals
    // sign.
    atom_setfloat(av + 1, 3.14159);
    atom_setlong(av + 2, 'x');
    char out[4096];
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(f, S("eval"), out, n, av)), 0);
    EXPECT_STREQ(out, "gain= 3.14 (x)");
    // eval does not convert between types: the mismatch returns -1 and empties the output, so the
    // earlier text does not linger.
    atom_setlong(av + 1, 3);  // an integer where a float belongs
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(f, S("eval"), out, n, av)), -1);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(f, S("eval"), out, 2L, av)), -1);
    sysmem_freeptr(av);
    object_free(f);
}

using ParamTextBoxes = ParamPatcher;

TEST_F(ParamTextBoxes, OwnersAskForTextAndValues)
{
    // Without parameter_enable the owner has no parameter to ask. Both calls return -1 and leave
    // out and v as they were.
    object *plain = box();
    ASSERT_NE(plain, nullptr);
    char *out = nullptr;
    EXPECT_EQ(object_parameter_string_get(owner(plain), &out, 1), -1);
    EXPECT_EQ(out, nullptr);
    double v = 5;
    EXPECT_EQ(object_parameter_stringtovalue(owner(plain), &v, "3"), -1);
    EXPECT_EQ(v, 5);

    object *b = box("@parameter_enable 1");
    ASSERT_NE(b, nullptr);
    atom a[2];
    atom_setlong(a, 0);
    object_attr_setvalueof(param(b), S("parameter_type"), 1, a);
    atom_setlong(a, 3);
    object_attr_setvalueof(param(b), S("parameter_unitstyle"), 1, a);
    atom_setfloat(a, 0);
    atom_setfloat(a + 1, 20000);
    object_attr_setvalueof(param(b), S("parameter_range"), 2, a);
    // The text is allocated for the caller, who frees it with sysmem_freeptr.
    EXPECT_EQ(object_parameter_string_get(owner(b), &out, 1500), 0);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out, "1.50 kHz");
    sysmem_freeptr(out);
    // Given nullptr for the output pointer, the call delivers the text as its return value.
    EXPECT_STREQ(param_object_parameter_string_get(param(b), nullptr, 440), "440 Hz");
    EXPECT_EQ(object_parameter_stringtovalue(owner(b), &v, "2 khz"), 0);
    EXPECT_EQ(v, 2000);
    EXPECT_EQ(param_object_parameter_value_get(param(b), "12 Hz"), 12);
    // Empty text counts as success yet changes nothing, so v still holds the 2000 read from "2
    // khz".
    EXPECT_EQ(object_parameter_stringtovalue(owner(b), &v, ""), 0);
    EXPECT_EQ(v, 2000);

    // A parameter without owner has no text.
    object *bare = static_cast<object *>(object_new(S("nobox"), S("param_object"), nullptr));
    EXPECT_STREQ(param_object_parameter_string_get(bare, nullptr, 3), "");
    EXPECT_EQ(param_object_parameter_value_get(bare, "3"), 0);
    object_free(bare);
}

}  // namespace paramtest
