// The host palette: its 42 entries with their texts, lookups by name and index, the
// current colours after a palette update, and class attributes registered against
// palette names following the update through the object defaults and the style.
#include <cstdio>
#include <cstring>
#include <string>

#include "parameter_fixture.h"
#include "ruv/boxstyle.h"
#include "ruv/defaults.h"
#include "ruv/jgraphics_types.h"
#include "ruv/jpatcher_api.h"

namespace paramtest {

namespace {

// Channels are written as whole numbers from 0 to 255 and divided by 255.0 where they are
// compared. Alpha is not listed because the test expects 1 for each entry.
struct Entry {
    const char *name;
    int red, green, blue;
};

// The position in this table is the palette index, so the order matters. "value_arc" is the ninth
// entry and therefore index 8, which the tests below use directly.
const Entry kPalette[42] = {
    {"surface_bg", 135, 135, 135},
    {"control_bg", 165, 165, 165},
    {"control_text_bg", 195, 195, 195},
    {"control_fg", 0, 0, 0},
    {"control_fg_on", 0, 0, 0},
    {"control_fg_off", 0, 0, 0},
    {"control_selection", 255, 181, 50},
    {"control_zombie", 195, 195, 195},
    {"value_arc", 109, 215, 255},
    {"value_bar", 109, 215, 255},
    {"active_automation", 255, 88, 76},
    {"inactive_automation", 200, 200, 200},
    {"macro_assigned", 0, 218, 72},
    {"contrast_frame", 80, 80, 80},
    {"key_assignment", 255, 100, 0},
    {"midi_assignment", 64, 52, 239},
    {"macro_assignment", 0, 218, 72},
    {"assignment_text_bg", 165, 165, 165},
    {"control_fg_zombie", 105, 105, 105},
    {"value_arc_zombie", 195, 195, 195},
    {"numbox_triangle", 109, 215, 255},
    {"macro_title", 165, 165, 165},
    {"selection", 199, 237, 255},
    {"led_bg", 90, 90, 90},
    {"meter_bg", 40, 40, 40},
    {"surface_frame", 90, 90, 90},
    {"control_fg_off_zombie", 90, 90, 90},
    {"control_fg_on_zombie", 90, 90, 90},
    {"focus_frame", 80, 80, 80},
    {"dial_triangle", 40, 40, 40},
    {"dial_fg", 40, 40, 40},
    {"dial_needle", 40, 40, 40},
    {"dial_fg_zombie", 105, 105, 105},
    {"dial_needle_zombie", 105, 105, 105},
    {"control_text_zombie", 90, 90, 90},
    {"control_text_selection", 0, 0, 0},
    {"control_fill_handle", 165, 165, 165},
    {"lcd_bg", 40, 40, 40},
    {"lcd_frame", 80, 80, 80},
    {"lcd_control_fg", 255, 181, 50},
    {"lcd_control_fg_alt", 109, 215, 255},
    {"lcd_control_fg_zombie", 140, 140, 140},
};

// The one global object is reached through the thing pointer of its symbol, so there is nothing to
// create or free here.
object *global()
{
    return static_cast<object *>(S("param_global_instance")->thing);
}

// Makes an update that changes one name, with alpha 1. The caller may append further colours
// before handing it to apply, which frees it.
dictionary *update(const char *name, double r, double g, double b)
{
    dictionary *d = dictionary_new();
    const jrgba c{r, g, b, 1};
    dictionary_appendjrgba(d, S(name), &c);
    return d;
}

void apply(dictionary *d)
{
    // The message goes straight to the global object, so its effects can be checked as soon as the
    // call returns.
    object_method(global(), S("colors_changed"), d);
    object_free(d);
}

// Gives the two colour attributes of "ptpainted" their storage, four doubles each for red, green,
// blue and alpha.
struct Painted {
    object ob;
    double bgcolor[4];
    double textcolor[4];
};

ruvclass *painted_class()
{
    static ruvclass *c = [] {
        // The constructor returns null because no object of this class is ever made. The tests
        // need only the class, its name and its attributes.
        ruvclass *k = class_new("ptpainted", reinterpret_cast<method>(+[]() -> void * { return nullptr; }),
                                nullptr, sizeof(Painted), nullptr, 0, 0);
        class_addattr(k, attr_offset_array_new("bgcolor", S("float64"), 4, 0, nullptr, nullptr, 0,
                                               offsetof(Painted, bgcolor)));
        class_addattr(k, attr_offset_array_new("textcolor", S("float64"), 4, 0, nullptr, nullptr, 0,
                                               offsetof(Painted, textcolor)));
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

// Reads the default of a class attribute as the defaults object holds it now. A failed lookup
// gives an empty vector, which differs from a colour of four zeros.
std::vector<double> default_of(const char *cls, const char *attr)
{
    long n = 0;
    atom *av = nullptr;
    std::vector<double> out;
    if (defaults_class_attr_get(defaults_getinstance(), S(cls), S(attr), &n, &av) == 0)
        for (long i = 0; i < n; ++i) out.push_back(atom_getfloat(av + i));
    sysmem_freeptr(av);
    return out;
}

}  // namespace

TEST(ParamColors, PaletteEntriesAndTheirTexts)
{
    // The count is asserted before the loop, because the loop reads both the palette and the table
    // above up to index 41.
    ASSERT_EQ(vell_default_color_count(), 42);
    ASSERT_NE(global(), nullptr);
    for (long i = 0; i < 42; ++i) {
        const Entry &e = kPalette[i];
        EXPECT_STREQ(vell_default_color_symbol(i)->name, e.name) << i;
        jrgba c{};
        vell_default_color_rgba(&c, i);
        EXPECT_DOUBLE_EQ(c.red, e.red / 255.0) << e.name;
        EXPECT_DOUBLE_EQ(c.green, e.green / 255.0) << e.name;
        EXPECT_DOUBLE_EQ(c.blue, e.blue / 255.0) << e.name;
        EXPECT_DOUBLE_EQ(c.alpha, 1.0) << e.name;
        // Four numbers of eight characters, three spaces and the terminator take 36 bytes, so the
        // buffer has room to spare.
        char text[64];
        std::snprintf(text, sizeof text, "%0.6f %0.6f %0.6f %0.6f", e.red / 255.0, e.green / 255.0,
                      e.blue / 255.0, 1.0);
        EXPECT_STREQ(vell_default_color_rgbastring(i), text) << e.name;
        EXPECT_EQ(reinterpret_cast<symbol *>(object_method(global(), S("index_to_colorname"), i)), S(e.name));
        // The message returns an integer in a pointer-sized result, so it is read through intptr_t
        // and not as an address.
        EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(global(), S("colorname_to_index"), S(e.name))), i);
    }
    // Index 8 is 109, 215, 255, and 109 / 255 rounds to 0.427451 and 215 / 255 to 0.843137. This
    // checks the format against a fixed text, not against snprintf.
    EXPECT_STREQ(vell_default_color_rgbastring(8), "0.427451 0.843137 1.000000 1.000000");
}

TEST(ParamColors, OutsideThePalette)
{
    // These are the index just below the palette, the first one past its end and one far outside.
    for (long i : {-1L, 42L, 1000L}) {
        EXPECT_EQ(vell_default_color_symbol(i), S("")) << i;
        EXPECT_STREQ(vell_default_color_rgbastring(i), "") << i;
        // The colour starts as all ones, so a sum of zero shows that the call wrote to it and did
        // not simply leave it alone.
        jrgba c{1, 1, 1, 1};
        vell_default_color_rgba(&c, i);
        EXPECT_EQ(c.red + c.green + c.blue + c.alpha, 0) << i;
        EXPECT_EQ(object_method(global(), S("index_to_colorname"), i), nullptr);
    }
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(global(), S("colorname_to_index"), S("nothing"))), -1);
    // Alpha starts at 0 and red at 0.5 to tell the two effects apart: an unknown name fails and
    // keeps the colour given, but still sets alpha to 1.
    jrgba c{0.5, 0.5, 0.5, 0};
    EXPECT_EQ(object_parameter_color_get(nullptr, S("nothing"), &c), -1);
    EXPECT_EQ(c.alpha, 1.0);
    EXPECT_EQ(c.red, 0.5);
}

TEST(ParamColors, CurrentColoursFollowPaletteUpdates)
{
    // The current colours live in the global object and outlast a test, so they are put back to
    // the palette defaults before anything is compared.
    param_global_initializecolors();
    jrgba c{};
    EXPECT_EQ(object_parameter_color_get(nullptr, S("value_arc"), &c), 0);
    EXPECT_DOUBLE_EQ(c.red, 109 / 255.0);
    EXPECT_DOUBLE_EQ(c.blue, 1.0);

    apply(update("value_arc", 1, 0, 0));
    EXPECT_EQ(object_parameter_color_get(nullptr, S("value_arc"), &c), 0);
    EXPECT_EQ(c.red, 1);
    EXPECT_EQ(c.green, 0);
    EXPECT_EQ(c.blue, 0);
    // A name outside the palette that an update brings is a current colour too.
    apply(update("host_extra", 0.25, 0.5, 0.75));
    EXPECT_EQ(object_parameter_color_get(nullptr, S("host_extra"), &c), 0);
    EXPECT_EQ(c.green, 0.5);
    // The defaults of the palette itself never change.
    vell_default_color_rgba(&c, 8);
    EXPECT_DOUBLE_EQ(c.red, 109 / 255.0);

    // Resetting brings the palette colour back in place of the red, and leaves it so for the tests
    // that follow.
    param_global_initializecolors();
    EXPECT_EQ(object_parameter_color_get(nullptr, S("value_arc"), &c), 0);
    EXPECT_DOUBLE_EQ(c.red, 109 / 255.0);
}

TEST(ParamColors, RegisteredDefaultsFollowThePalette)
{
    ruvclass *c = painted_class();
    param_global_initializecolors();
    // Registering writes the default at once, before any update arrives: "control_bg" is 165, so
    // each channel is 165 / 255.
    EXPECT_EQ(class_parameter_register_default_color(c, S("bgcolor"), S("control_bg")), 0);
    EXPECT_EQ(default_of("ptpainted", "bgcolor"),
              (std::vector<double>{165 / 255.0, 165 / 255.0, 165 / 255.0, 1}));
    // A colour name outside the palette is kept but never followed.
    EXPECT_EQ(class_parameter_register_default_color(c, S("textcolor"), S("not_a_colour")), 0);

    // The default is read after the registration, so the comparison below holds whatever it is and
    // shows only whether the update touched it.
    const std::vector<double> before = default_of("ptpainted", "textcolor");
    // Both names travel in the same update, so the one that is followed and the one that is not
    // are tested against a single message.
    dictionary *d = update("control_bg", 0.1, 0.2, 0.3);
    const jrgba other{0.9, 0.9, 0.8, 1};
    dictionary_appendjrgba(d, S("not_a_colour"), &other);
    apply(d);
    // The vectors are compared exactly, so the colours must pass from the update to the defaults
    // without being rounded.
    EXPECT_EQ(default_of("ptpainted", "bgcolor"), (std::vector<double>{0.1, 0.2, 0.3, 1}));
    EXPECT_EQ(default_of("ptpainted", "textcolor"), before);

    // Registering again replaces the registration: the attribute takes the new
    // name's current colour at once and follows that name from then on.
    class_parameter_register_default_color(c, S("bgcolor"), S("lcd_bg"));
    EXPECT_EQ(default_of("ptpainted", "bgcolor"),
              (std::vector<double>{40 / 255.0, 40 / 255.0, 40 / 255.0, 1}));
    // The attribute has moved on to "lcd_bg", so an update of its former colour name must leave it
    // at 40 / 255.
    apply(update("control_bg", 0.4, 0.4, 0.4));
    EXPECT_EQ(default_of("ptpainted", "bgcolor"),
              (std::vector<double>{40 / 255.0, 40 / 255.0, 40 / 255.0, 1}));
    apply(update("lcd_bg", 0.6, 0.5, 0.4));
    EXPECT_EQ(default_of("ptpainted", "bgcolor"), (std::vector<double>{0.6, 0.5, 0.4, 1}));

    // A style registration makes the style override once.
    style_initclass();
    // The last argument of 1 asks for the style registration. Its effect is read from the style
    // override and not from the class defaults.
    EXPECT_EQ(class_parameter_register_default_color_flags(c, S("textcolor"), S("control_fg"), 1), 0);
    object *style = static_cast<object *>(object_method(global(), S("getstyleoverride")));
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(object_attr_getsym(style, S("parentstyle")), S("global"));
    // Works like default_of, but reads the text colour through the style object. It is called
    // again after the update and so sees the new value.
    auto styled = [&] {
        long n = 0;
        atom *av = nullptr;
        std::vector<double> out;
        if (style_getvalueof(reinterpret_cast<t_style *>(style), S("textcolor"), S("textcolor"), nullptr, &n,
                             &av, nullptr) == 0)
            for (long i = 0; i < n; ++i) out.push_back(atom_getfloat(av + i));
        sysmem_freeptr(av);
        return out;
    };
    EXPECT_EQ(styled(), (std::vector<double>{0, 0, 0, 1}));
    apply(update("control_fg", 0.3, 0.2, 0.1));
    EXPECT_EQ(styled(), (std::vector<double>{0.3, 0.2, 0.1, 1}));
    // Asking again after the update gives the same object, so the pointer held in style is still
    // the current one.
    EXPECT_EQ(object_method(global(), S("getstyleoverride")), style);
    EXPECT_EQ(object_method(global(), S("getdefaults")), defaults_getinstance());
    // Undoes the updates made here, since the global object is shared with the other tests.
    param_global_initializecolors();
}

}  // namespace paramtest
