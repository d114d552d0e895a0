// Colour values and colour attributes: the 8-bit conversion, the colour arithmetic,
// the atom form, the colour attribute setter and its legacy RGB alias, the edit
// command ids and the retired settings.
#include "ruv/color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "console_capture.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

namespace {

using ruvtest::afloat;
using ruvtest::along;
using ruvtest::as_method;

// Expected channels are given as 8-bit levels, since the colour functions pass through 8-bit
// colours and return level / 255. A level one off differs by about 0.004 and fails.
void expect_channels(const jrgba &c, int r, int g, int b, int a)
{
    EXPECT_DOUBLE_EQ(c.red, r / 255.0);
    EXPECT_DOUBLE_EQ(c.green, g / 255.0);
    EXPECT_DOUBLE_EQ(c.blue, b / 255.0);
    EXPECT_DOUBLE_EQ(c.alpha, a / 255.0);
}

TEST(ColorConversion, ClampsAndRoundsHalfUp)
{
    // Values outside 0 to 1 are clamped first; 0.5 * 255 = 127.5 then rounds up to 128.
    juce::Colour k = juce_color_from_doubles(-0.5, 0.5, -0.2, 2.0);
    EXPECT_EQ(k.getRed(), 0);
    EXPECT_EQ(k.getGreen(), 128);
    EXPECT_EQ(k.getBlue(), 0);
    EXPECT_EQ(k.getAlpha(), 255);
    k = juce_color_from_doubles(0.5, 0.5, 0.5, 0.5);
    EXPECT_EQ(k.getARGB(), 0x80808080u);
    // NaN becomes 0. The other channels are 1, then 254.745 rounded to 255, and 0.255 rounded down
    // to 0, which packs as alpha 00, red 00, green 01, blue ff.
    EXPECT_EQ(juce_color_from_doubles(NAN, 1.0 / 255.0, 0.999, 0.001).getARGB(), 0x000001ffu);
    const jrgba c{0.2, 0.4, 0.6, 0.8};
    EXPECT_EQ(juce_color_from_jrgba(&c).getARGB(), 0xcc336699u);
    // A null colour gives transparent black.
    EXPECT_EQ(juce_color_from_jrgba(nullptr).getARGB(), 0u);
    expect_channels(jrgba_from_juce_color(juce::Colour(0x07010203u)), 1, 2, 3, 7);
}

TEST(ColorValues, ToolkitArithmetic)
{
    const jrgba grey{0.5, 0.5, 0.5, 1};
    // The toolkit computes on levels and truncates: grey is 128, an amount of 1 halves the
    // distance to 255, and 255 - 63.5 = 191.5 becomes 191.
    expect_channels(jgraphics_jrgba_brighter(&grey, 1), 191, 191, 191, 255);
    const jrgba white_half{1, 1, 1, 0.5};
    // Darkening halves the levels, 127.5 truncated to 127, and leaves alpha at its rounded 128.
    expect_channels(jgraphics_jrgba_darker(&white_half, 1), 127, 127, 127, 128);

    const jrgba white{1, 1, 1, 1}, black{0, 0, 0, 1};
    expect_channels(jgraphics_jrgba_contrasting(&white, 1), 0, 0, 0, 255);
    expect_channels(jgraphics_jrgba_contrasting(&black, 1), 255, 255, 255, 255);

    const jrgba a{0.2, 0.4, 0.6, 1}, b{0.9, 0.1, 0.3, 0.7};
    // Even at the ends of the range the result is quantised, so it is compared by level and not
    // with the doubles of a and b. At 1, for instance, 0.9 * 255 = 229.5 comes back as 230.
    jrgba q = jgraphics_jrgba_interpolate(&a, &b, 0);
    expect_channels(q, 51, 102, 153, 255);
    q = jgraphics_jrgba_interpolate(&a, &b, 1);
    expect_channels(q, 230, 26, 77, 179);
    // Halfway lies between the two in every channel.
    q = jgraphics_jrgba_interpolate(&a, &b, 0.5);
    // Loose bounds: they show that the result lies strictly between the two colours without fixing
    // the toolkit's rounding.
    EXPECT_GT(q.red, 0.3);
    EXPECT_LT(q.red, 0.8);
    EXPECT_GT(q.alpha, 0.7);
    EXPECT_LT(q.alpha, 1.0);

    // An opaque colour over anything is itself; a transparent base gives the top.
    expect_channels(jgraphics_jrgba_overlay(&a, &black), 0, 0, 0, 255);
    // The second argument is the one laid on top. With alpha 0 below it, the top colour comes
    // through with its own alpha, not made opaque.
    const jrgba clear{0.3, 0.3, 0.3, 0};
    expect_channels(jgraphics_jrgba_overlay(&clear, &b), 230, 26, 77, 179);
}

// A colour made from a 32-bit value is a constant the compiler fills in (so are the
// toolkit's named colours), holding the value's channels in the bytes the pixel's
// own setter writes.
TEST(ColorValues, AColourFromAValueIsAConstantWithTheValuesChannels)
{
    // The constexpr is itself part of the test: if the constructor could not run at compile time,
    // this line would not build.
    static constexpr juce::Colour made(0x80102030u);
    EXPECT_EQ(made.getARGB(), 0x80102030u);
    EXPECT_EQ(juce::Colours::cornflowerblue.getARGB(), 0xff6495edu);
    // Covers alpha 0, 1, 127, 128 and 255, where premultiplying and the order of the bytes are
    // most likely to go wrong.
    for (const juce::uint32 value : {0x00000000u, 0xff000000u, 0x80102030u, 0x01ff7f00u, 0xffffffffu, 0x7f00ff01u}) {
        SCOPED_TRACE(testing::Message() << std::hex << value);
        const juce::Colour c(value);
        const auto a = (juce::uint8)(value >> 24), r = (juce::uint8)(value >> 16), g = (juce::uint8)(value >> 8),
                   b = (juce::uint8)value;
        EXPECT_EQ(c.getAlpha(), a);
        EXPECT_EQ(c.getRed(), r);
        EXPECT_EQ(c.getGreen(), g);
        EXPECT_EQ(c.getBlue(), b);
        EXPECT_EQ(c.getARGB(), value);
        // The reference pixel is filled through the setter, so the constructor is checked against
        // the byte order of the platform and not against an assumed layout.
        juce::PixelARGB set;
        set.setARGB(a, r, g, b);
        EXPECT_EQ(juce::PixelARGB(a, r, g, b).getNativeARGB(), set.getNativeARGB());
        // The colour hands out premultiplied pixels, so the reference has to be premultiplied
        // before the two are compared.
        set.premultiply();
        EXPECT_EQ(c.getPixelARGB().getNativeARGB(), set.getNativeARGB());
    }
}

TEST(ColorValues, BrightnessHsbAndText)
{
    jrgba c{0.1001, 0.5, 0.7, 1};
    // A brightness of 0 does not turn the colour black. The channels come back unchanged except
    // for the 8-bit step: 0.1001 * 255 = 25.5 rounds to 26.
    jgraphics_jrgba_set_brightness(&c, 0);
    expect_channels(c, 26, 128, 179, 255);

    const jrgba orange{1, 0.5, 0, 1};
    // The second argument decides whether alpha is put in front of the six digits.
    EXPECT_STREQ(jgraphics_jrgba_tohexstring(&orange, 0), "FF8000");
    EXPECT_STREQ(jgraphics_jrgba_tohexstring(&orange, 1), "FFFF8000");

    // Starting values outside the valid range, so an output that is not written shows up.
    double h = -1, s = -1, v = -1;
    const jrgba red{1, 0, 0, 1};
    jgraphics_jrgba_gethsb(&red, &h, &s, &v);
    EXPECT_NEAR(h, 0, 1e-6);
    EXPECT_NEAR(s, 1, 1e-6);
    EXPECT_NEAR(v, 1, 1e-6);
    // Hue runs from 0 to 1 around the circle, so a third of it is green.
    expect_channels(jgraphics_jrgba_fromhsb(1.0 / 3.0, 1, 1, 1), 0, 255, 0, 255);
    expect_channels(jgraphics_jrgba_fromhsb(0, 0, 0.5, 0.5), 128, 128, 128, 128);

    // Two colours that differ in the last bit compare unequal, but quantise alike.
    jrgba x{0.5, 0.5, 0.5, 1}, y = x;
    y.red = std::nextafter(0.5, 1.0);
    // The comparison answers 1 for equal and 0 for different, the opposite of strcmp, and it works
    // on the doubles without tolerance.
    EXPECT_EQ(jrgba_compare(&x, &y), 0);
    EXPECT_STREQ(std::string(jgraphics_jrgba_tohexstring(&x, 1)).c_str(), jgraphics_jrgba_tohexstring(&y, 1));
    jrgba nan{NAN, 0, 0, 1};
    // NaN is unequal to itself, so even the same colour passed twice compares as different.
    EXPECT_EQ(jrgba_compare(&nan, &nan), 0);
    EXPECT_EQ(jrgba_compare(&x, nullptr), 0);

    jrgba wild{-1, 2, 0.5, NAN};
    jgraphics_clip_rgba(&wild);
    EXPECT_EQ(wild.red, 0);
    EXPECT_EQ(wild.green, 1);
    EXPECT_EQ(wild.blue, 0.5);
    // Clipping limits the range and does not repair NaN, so a caller cannot take a clipped channel
    // for a number.
    EXPECT_TRUE(std::isnan(wild.alpha));
}

TEST(ColorValues, ContrastWithTwoColoursStaysAwayFromBoth)
{
    const jrgba white{1, 1, 1, 1}, black{0, 0, 0, 1};
    jrgba c = jgraphics_jrgba_contrastwith(&white, &black);
    double h, s, v;
    jgraphics_jrgba_gethsb(&c, &h, &s, &v);
    // Brightness 0 and 1 are the two colours; the farthest level lies halfway.
    EXPECT_NEAR(v, 0.5, 0.03);
}

TEST(ColorAtoms, ToAndFromAtoms)
{
    atom av[4];
    const jrgba c{0.1, 0.2, 0.3, 0.4};
    jrgba_to_atoms(&c, av);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(atom_gettype(av + i), atomtype_float);
    // Nines mark channels that the conversion does not write.
    jrgba back{9, 9, 9, 9};
    EXPECT_EQ(atoms_to_jrgba(4, av, &back), 0);
    // The comparison is exact, so the atoms must carry the doubles without loss.
    EXPECT_EQ(jrgba_compare(&back, &c), 1);
    // With three atoms alpha is set to 1, overwriting the 0.4 left from the call before. Fewer
    // than three are refused and leave the output as it was.
    EXPECT_EQ(atoms_to_jrgba(3, av, &back), 0);
    EXPECT_EQ(back.alpha, 1.0);
    jrgba untouched{9, 9, 9, 9};
    EXPECT_EQ(atoms_to_jrgba(2, av, &untouched), -1);
    EXPECT_EQ(untouched.red, 9.0);
}

// An object with a colour attribute at an offset, and a legacy RGB alias of it.
struct Painted {
    // Must stay the first member: the object functions are handed a pointer to the whole
    // structure.
    object ob;
    jrgba color;
    atom_long rgb[3];
    jrgba aliased;  // stands for "color" once its alias is set
};

// The static local builds and registers the class on first use, so the tests share one class and
// its name is registered once.
ruvclass *painted_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("colortest_painted", nullptr, nullptr, sizeof(Painted), nullptr, 0);
        class_addattr(k,
                      attr_offset_array_new("color", gensym("float64"), 4, 0, nullptr,
                                            as_method(jgraphics_attr_setrgba), 0, offsetof(Painted, color)));
        // Declared as three integers, but its setter passes the value on to another attribute in
        // floating form. That target is named later, by the test.
        class_addattr(
            k, attr_offset_array_new("rgb", gensym("long"), 3, 0, nullptr,
                                     as_method(jgraphics_attr_setrgb_alias), 0, offsetof(Painted, rgb)));
        // Uses the same setter as "color"; what makes it an alias is an attribute that a test adds
        // to it.
        class_addattr(
            k, attr_offset_array_new("aliased", gensym("float64"), 4, 0, nullptr,
                                     as_method(jgraphics_attr_setrgba), 0, offsetof(Painted, aliased)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class ColorAttributes : public ::testing::Test {
protected:
    void SetUp() override { x_ = static_cast<Painted *>(object_alloc(painted_class())); }
    void TearDown() override { object_free(x_); }
    // Takes the atoms by value so that callers can write a braced list and the setter still gets a
    // pointer it may write through.
    ruv_err set(const char *name, std::vector<atom> av)
    {
        return object_attr_setvalueof(x_, gensym(name), static_cast<long>(av.size()), av.data());
    }
    Painted *x_ = nullptr;
};

TEST_F(ColorAttributes, SetterFillsMissingChannels)
{
    ASSERT_NE(x_, nullptr);
    // One value sets red; the missing green and blue become 0 and the missing alpha becomes 1, so
    // a short list gives an opaque colour.
    EXPECT_EQ(set("color", {afloat(0.3)}), 0);
    EXPECT_EQ(x_->color.red, 0.3);
    EXPECT_EQ(x_->color.green, 0.0);
    EXPECT_EQ(x_->color.blue, 0.0);
    EXPECT_EQ(x_->color.alpha, 1.0);
    // Not clamped.
    EXPECT_EQ(set("color", {afloat(2), afloat(-1), afloat(0.5), afloat(0.25)}), 0);
    EXPECT_EQ(x_->color.red, 2.0);
    EXPECT_EQ(x_->color.alpha, 0.25);

    jrgba read{};
    EXPECT_EQ(object_attr_getjrgba(x_, gensym("color"), &read), 0);
    EXPECT_EQ(jrgba_compare(&read, &x_->color), 1);
    const jrgba blue{0, 0, 1, 0.5};
    EXPECT_EQ(object_attr_setjrgba(x_, gensym("color"), &blue), 0);
    EXPECT_EQ(jrgba_compare(&x_->color, &blue), 1);

    jrgba untouched{7, 7, 7, 7};
    // A failed lookup must leave the caller's colour alone, so code that ignores the error keeps
    // its earlier value.
    EXPECT_NE(object_attr_getjrgba(x_, gensym("nosuchcolor"), &untouched), 0);
    EXPECT_EQ(untouched.red, 7.0);
}

TEST_F(ColorAttributes, RgbAliasGoesToTheStyleAlias)
{
    ASSERT_NE(x_, nullptr);
    object *rgb = object_attr_get(x_, gensym("rgb"));
    ASSERT_NE(rgb, nullptr);
    atom target;
    atom_setsym(&target, gensym("color"));
    // The alias is an attribute of the "rgb" attribute object, holding the name of the attribute
    // to write to.
    ASSERT_EQ(object_addattr_atoms(rgb, "stylealias", gensym("symbol"), 0, 1, &target), 0);
    // Integer channels count from 0 to 255: 255 becomes 1, and 300 is limited to 1 as well. With
    // no fourth value the result is opaque.
    EXPECT_EQ(set("rgb", {along(255), along(0), along(300)}), 0);
    const jrgba magenta{1, 0, 1, 1};
    EXPECT_EQ(jrgba_compare(&x_->color, &magenta), 1);
}

TEST_F(ColorAttributes, AnAliasWithAStylePassesTheValueOn)
{
    ASSERT_NE(x_, nullptr);
    object *aliased = object_attr_get(x_, gensym("aliased"));
    object *color = object_attr_get(x_, gensym("color"));
    ASSERT_TRUE(aliased && color);
    atom a;
    atom_setsym(&a, gensym("color"));
    ASSERT_EQ(object_addattr_atoms(aliased, "alias", gensym("symbol"), 0, 1, &a), 0);
    // Without a style on the target the value stays here.
    EXPECT_EQ(set("aliased", {afloat(0.5)}), 0);
    EXPECT_EQ(x_->aliased.red, 0.5);
    EXPECT_EQ(x_->color.red, 0.0);
    atom_setsym(&a, gensym("rgba"));
    ASSERT_EQ(object_addattr_atoms(color, "style", gensym("symbol"), 0, 1, &a), 0);
    // Now the target has a style, so the value goes to "color" with alpha filled in. The alias
    // keeps its 0.5 from the earlier call, which shows that the value is passed on and not stored
    // twice.
    EXPECT_EQ(set("aliased", {afloat(0.25), afloat(0.5), afloat(0.75)}), 0);
    EXPECT_EQ(x_->color.red, 0.25);
    EXPECT_EQ(x_->color.alpha, 1.0);
    EXPECT_EQ(x_->aliased.red, 0.5);
}

TEST(ColorCommands, CommandIdsAndRetiredSettings)
{
    // "clear" has no command here and answers 0, the same as a null name, so 0 has to be read as
    // no command.
    const std::pair<const char *, long> ids[] = {{"cut", 0x1003},       {"copy", 0x1004}, {"paste", 0x1005},
                                                 {"selectall", 0x1006}, {"undo", 0x1008}, {"redo", 0x1009},
                                                 {"clear", 0}};
    for (const auto &[name, id] : ids) EXPECT_EQ(jmenu_jucecommandid(gensym(name)), id) << name;
    EXPECT_EQ(jmenu_jucecommandid(nullptr), 0);

    ConsoleCapture cap;
    jgraphics_setdebugrepaints(nullptr, 1);
    jgraphics_setcoalescerepaintrectangles(nullptr, 1);
    jgraphics_settriggerrepaintsfrommainthread(nullptr, 1);
    // This setting and the next print nothing, which is why the full capture below still holds
    // three lines.
    jgraphics_setscrollmultiplier(nullptr, 2.0);
    jgraphics_setwindowrefreshperiod(nullptr, 10);
    EXPECT_EQ(cap.texts(1),
              (std::vector<std::string>{"debugrepaints message is no longer supported!",
                                        "coalescerepaintrectangles message is no longer supported!",
                                        "triggerrepaintsfrommainthread message is no longer supported!"}));
    EXPECT_EQ(cap.texts().size(), 3u);
}

}  // namespace
