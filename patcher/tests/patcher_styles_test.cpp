// The patcher's style colours: what a new patcher reads from the global default
// style, what its subpatchers inherit, values set to what they inherit staying
// inherited, the colours documents keep only when local and read back, style chains
// whose parents form a cycle, keys of names in a patcher, and the application's
// messages that change the default style.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "graphics/boxstyle/boxstyle_internal.h"
#include "graphics/boxstyle/style_paint_pass.h"
#include "kernel/tests/support/console_capture.h"
#include "patcher_test_support.h"
#include "ruv/attr.h"
#include "ruv/boxstyle.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

using namespace patcher_test;

namespace {

// Symbols are interned, so equal text gives the same pointer. The tests rely on this when they
// compare names with EXPECT_EQ, which compares pointers and not characters.
symbol *S(const char *t)
{
    return gensym(t);
}

// With a null dictionary the patcher is created with no arguments at all, not with a null object.
// The caller keeps its reference to d and frees it; tests do so right after this call, before they
// use the patcher.
jpatcher *patcher_from(dictionary *d)
{
    atom a;
    atom_setobj(&a, d);
    return static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), d ? 1 : 0, d ? &a : nullptr));
}

// The colour starts at -1 in each channel, which no real colour has. If the attribute getter fails
// and writes nothing, the result matches no expected colour, so the failure shows up in the
// comparison.
jrgba color_of(void *x, const char *name)
{
    jrgba c{-1, -1, -1, -1};
    object_attr_getjrgba(x, S(name), &c);
    return c;
}

// Goes through the attribute's setter instead of writing storage directly, because the setter is
// what decides whether the value becomes local or stays inherited.
void set_color(void *x, const char *name, jrgba c)
{
    object_attr_setjrgba(x, S(name), &c);
}

// Compares each channel, alpha included, within 1e-6. One step of a byte colour is 1/255, about
// 0.0039, so rounding passes while a colour that is off by a single step still fails.
bool near(const jrgba &a, const jrgba &b)
{
    return std::fabs(a.red - b.red) < 1e-6 && std::fabs(a.green - b.green) < 1e-6 &&
           std::fabs(a.blue - b.blue) < 1e-6 && std::fabs(a.alpha - b.alpha) < 1e-6;
}

// Turns byte channels into the 0 to 1 range with alpha fixed at 1: 74 becomes about 0.2902. Use it
// only for opaque colours.
jrgba bytes(int r, int g, int b)
{
    return {r / 255.0, g / 255.0, b / 255.0, 1.0};
}

// Reads the atoms in place and doesn't free them, as they belong to the dictionary. A missing key
// gives an empty vector, so a comparison with four numbers fails plainly instead of crashing.
std::vector<double> numbers(dictionary *d, const char *key)
{
    long ac = 0;
    atom *av = nullptr;
    std::vector<double> out;
    if (dictionary_getatoms(d, S(key), &ac, &av) == RUV_ERR_NONE)
        for (long i = 0; i < ac; ++i) out.push_back(atom_getfloat(av + i));
    return out;
}

// The default style is shared by the whole process, so a test that changes it would alter the
// colours later tests expect. Resetting it here covers that style only: a test that stores its own
// styles in the factory or library table has to take them out itself.
class PatcherStyles : public PatcherTest {
protected:
    void TearDown() override
    {
        // Runs before the base class takes down what the test environment set up.
        style_resetdefault();
        PatcherTest::TearDown();
    }
};

TEST_F(PatcherStyles, ANewPatcherReadsTheGlobalDefaults)
{
    jpatcher *p = patcher_from(nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(near(color_of(p, "bgcolor"), bytes(74, 79, 77)));
    EXPECT_TRUE(near(color_of(p, "elementcolor"), bytes(96, 98, 102)));
    t_fillspec fs{};
    // A fill is read as one t_fillspec, not as separate attributes. The default is a gradient
    // whose first colour equals the default elementcolor and whose second equals the default
    // bgcolor.
    ASSERT_EQ(object_attr_getfillspec(reinterpret_cast<object *>(p), S("bgfillcolor"), &fs), 0);
    EXPECT_EQ(fs.gradient, 1);
    EXPECT_TRUE(near(fs.color1, bytes(96, 98, 102)));
    EXPECT_TRUE(near(fs.color2, bytes(74, 79, 77)));
    EXPECT_DOUBLE_EQ(fs.angle, 270);
    EXPECT_DOUBLE_EQ(fs.proportion, 0.39);
    // Reading a colour succeeds even though the patcher holds none of its own: the flag of 1 tells
    // the two cases apart.
    EXPECT_EQ(object_attr_getinherited(reinterpret_cast<object *>(p), S("bgcolor")), 1);
    // The global style holds no value for these.
    long ac = 0;
    atom *av = nullptr;
    EXPECT_NE(object_attr_getvalueof(p, S("gradientcolor"), &ac, &av), RUV_ERR_NONE);
    // The call is expected to fail, yet it may have left an allocated array behind, which the
    // caller would have to free.
    if (av) sysmem_freeptr(av);
    object_free(p);
}

TEST_F(PatcherStyles, SubpatchersInheritLocalColoursAndEqualValuesStayInherited)
{
    // The holder box carries its subpatcher in a "patchers" array, which is what makes the path
    // "holder.1" below reach a patcher.
    dictionary *d = parse(R"({"patcher": {"boxes": [{"box": {"ruvclass": "testsub", "id": "holder",
        "patchers": [{"patcher": {"boxes": []}}]}}]}})");
    ASSERT_NE(d, nullptr);
    jpatcher *p = patcher_from(d);
    object_free(d);
    ASSERT_NE(p, nullptr);
    jpatcher *sub = nullptr;
    // Only the patcher found along the path matters here, so the returned box is ignored. The
    // subpatcher goes away with p and is not freed separately.
    jpatcher_getboxfromid_ex(p, S("holder.1"), &sub);
    ASSERT_NE(sub, nullptr);
    auto *so = reinterpret_cast<object *>(sub);

    // A local colour on the parent has to show in the subpatcher at once, since the subpatcher has
    // none of its own and looks upwards.
    set_color(p, "bgcolor", {1, 0, 0, 1});
    EXPECT_EQ(object_attr_getinherited(reinterpret_cast<object *>(p), S("bgcolor")), 0);
    EXPECT_TRUE(near(color_of(sub, "bgcolor"), {1, 0, 0, 1}));
    set_color(sub, "bgcolor", {1, 0, 0, 1});  // what it inherits: stays inherited
    EXPECT_EQ(object_attr_getinherited(so, S("bgcolor")), 1);
    // This is the proof that the equal value was not copied: had the subpatcher stored red in the
    // step before, it would still read red here instead of green.
    set_color(p, "bgcolor", {0, 1, 0, 1});
    EXPECT_TRUE(near(color_of(sub, "bgcolor"), {0, 1, 0, 1}));
    // Blue differs from the inherited green, so this time the value becomes local and the flag
    // drops to 0.
    set_color(sub, "bgcolor", {0, 0, 1, 1});
    EXPECT_EQ(object_attr_getinherited(so, S("bgcolor")), 0);
    EXPECT_TRUE(near(color_of(sub, "bgcolor"), {0, 0, 1, 1}));
    object_free(p);
}

TEST_F(PatcherStyles, DocumentsKeepOnlyLocalStyleColoursAndReadThemBack)
{
    jpatcher *fresh = patcher_from(nullptr);
    dictionary *outer = nullptr;
    // The written dictionary is part of outer, so only outer is freed. The same outer dictionary
    // can be handed to patcher_from to read the document back.
    dictionary *written = write_patcher(fresh, &outer);
    // A patcher nobody touched must write none of these keys. Otherwise today's defaults would be
    // frozen into the document and come back as local colours.
    for (const char *key : {"default_bgcolor", "bgcolor", "elementcolor", "bgfillcolor_type"})
        EXPECT_FALSE(dictionary_hasentry(written, S(key))) << key;
    object_free(outer);
    object_free(fresh);

    jpatcher *p = patcher_from(nullptr);
    // The key names are crossed: the locked_bgcolor attribute is written as "bgcolor", and the
    // bgcolor attribute as "default_bgcolor". The two colours differ so that a swap would be
    // noticed.
    set_color(p, "locked_bgcolor", {0.5, 0.25, 0.125, 1});
    set_color(p, "bgcolor", {0.1, 0.2, 0.3, 1});
    atom c[4];
    const jrgba c1{1, 0, 0, 1};
    jrgba_to_atoms(&c1, c);
    // Setting one part of the fill makes the whole fill local, which the flag on bgfillcolor
    // shows, although the attribute being set is bgfillcolor_color1.
    object_attr_setvalueof(p, S("bgfillcolor_color1"), 4, c);
    EXPECT_EQ(object_attr_getinherited(reinterpret_cast<object *>(p), S("bgfillcolor")), 0);
    written = write_patcher(p, &outer);
    EXPECT_EQ(numbers(written, "bgcolor"), (std::vector<double>{0.5, 0.25, 0.125, 1}));
    EXPECT_EQ(numbers(written, "default_bgcolor"), (std::vector<double>{0.1, 0.2, 0.3, 1}));
    EXPECT_EQ(numbers(written, "bgfillcolor_color1"), (std::vector<double>{1, 0, 0, 1}));
    EXPECT_FALSE(dictionary_hasentry(written, S("elementcolor")));
    // The first patcher is gone before the document is read, so what the second one shows can only
    // come from the dictionary or from the defaults.
    object_free(p);

    jpatcher *back = patcher_from(outer);
    ASSERT_NE(back, nullptr);
    auto *bo = reinterpret_cast<object *>(back);
    EXPECT_TRUE(near(color_of(back, "locked_bgcolor"), {0.5, 0.25, 0.125, 1}));
    EXPECT_TRUE(near(color_of(back, "bgcolor"), {0.1, 0.2, 0.3, 1}));
    EXPECT_EQ(object_attr_getinherited(bo, S("bgcolor")), 0);
    EXPECT_EQ(object_attr_getinherited(bo, S("elementcolor")), 1);
    // Only the first colour was set, so the fill read back mixes two sources: color1 is the local
    // red, while color2 is still the default 74, 79, 77.
    t_fillspec fs{};
    ASSERT_EQ(object_attr_getfillspec(bo, S("bgfillcolor"), &fs), 0);
    EXPECT_TRUE(near(fs.color1, c1));
    EXPECT_TRUE(near(fs.color2, bytes(74, 79, 77)));
    object_free(back);
    object_free(outer);
}

TEST_F(PatcherStyles, ColourKeysOfWrongTypesLeaveTheInheritedValue)
{
    // Each key is wrong in its own way: four entries with a word first, a single number, six
    // numbers, and a text where the fill entry needs a colour.
    dictionary *d = parse(R"({"patcher": {"default_bgcolor": ["red", 1, 2, 3], "elementcolor": [1],
        "accentcolor": [0.1, 0.2, 0.3, 0.4, 0.5, 0.6], "bgfillcolor_color1": "blue", "boxes": []}})");
    ASSERT_NE(d, nullptr);
    // The capture has to exist before the patcher is created, because the messages are posted
    // while its dictionary is read.
    ConsoleCapture cap;
    jpatcher *p = patcher_from(d);
    object_free(d);
    ASSERT_NE(p, nullptr);
    // The whole list is compared, so the order counts too, and an additional console message would
    // fail the test as well.
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{
                               "default_bgcolor: not a colour, ignored",
                               "elementcolor: not a colour, ignored", "accentcolor: not a colour, ignored",
                               "bgfillcolor_color1: not a fill entry of the right kind, ignored"}));
    // A rejected key must leave no trace: had part of it been stored, the flag would be 0 and the
    // default would no longer show through.
    for (const char *name : {"bgcolor", "elementcolor", "accentcolor"})
        EXPECT_EQ(object_attr_getinherited(reinterpret_cast<object *>(p), S(name)), 1) << name;
    EXPECT_TRUE(near(color_of(p, "bgcolor"), bytes(74, 79, 77)));
    t_fillspec fs{};
    ASSERT_EQ(object_attr_getfillspec(reinterpret_cast<object *>(p), S("bgfillcolor"), &fs), 0);
    EXPECT_TRUE(near(fs.color1, bytes(96, 98, 102)));
    object_free(p);
}

TEST_F(PatcherStyles, AParentCycleEndsThatChainAndTheWalkGoesOn)
{
    t_style *a = style_new(S("cycle_a"));
    t_style *b = style_new(S("cycle_b"));
    // A style's parent can be named before that parent is in a table, and both "parentstyle" and
    // "style" serve to name it. Together the two lines make cycle_a point to cycle_b and cycle_b
    // back to cycle_a.
    object_attr_setsym(a, S("parentstyle"), S("cycle_b"));
    object_attr_setsym(b, S("style"), S("cycle_a"));
    EXPECT_EQ(style_getparentname(a), S("cycle_b"));
    hashtab_store(style_factorytable(), S("cycle_a"), reinterpret_cast<object *>(a));
    hashtab_store(style_factorytable(), S("cycle_b"), reinterpret_cast<object *>(b));
    jpatcher *p = patcher_from(nullptr);
    object_attr_setsym(p, S("style"), S("cycle_a"));
    EXPECT_EQ(object_attr_getsym(p, S("style")), S("cycle_a"));
    // Neither style holds a bgcolor, so the lookup goes from the patcher to cycle_a, then cycle_b,
    // and meets cycle_a again. It must stop following parents there and still go on to the global
    // default, not hang or come back without a colour.
    EXPECT_TRUE(near(color_of(p, "bgcolor"), bytes(74, 79, 77)));
    object_free(p);
    // Chucking a key removes the entry without freeing the style, so each style is freed by hand
    // afterwards. Doing it in the other order would leave the shared table pointing at freed
    // memory.
    hashtab_chuckkey(style_factorytable(), S("cycle_a"));
    hashtab_chuckkey(style_factorytable(), S("cycle_b"));
    object_free(a);
    object_free(b);
}

TEST_F(PatcherStyles, OnlyKeysMadeForAContextNameOne)
{
    jpatcher *p = patcher_from(nullptr);
    auto *po = reinterpret_cast<object *>(p);
    // A key combines a patcher with a style name, and unhashing gives back both: the plain name as
    // the result and the patcher through the second argument.
    symbol *key = style_hash(po, S("mine"));
    object *ctx = nullptr;
    EXPECT_EQ(style_unhash(key, &ctx), S("mine"));
    EXPECT_EQ(ctx, po);
    // A name that only looks like a key stays a name and gives no context.
    object *untouched = po;
    // The output starts as po, so the check after it shows that the call left it alone instead of
    // clearing it.
    EXPECT_EQ(style_unhash(S("0xdeadbeef|||evil"), &untouched), S("0xdeadbeef|||evil"));
    EXPECT_EQ(untouched, po);
    // Without a context there is nothing to combine, so the key is the name itself.
    EXPECT_EQ(style_hash(nullptr, S("plain")), S("plain"));
    // A library style is found inside the patcher only once it is in the patcher's table.
    t_style *lib = style_new(S("libonly"));
    hashtab_store(style_librarytable(), S("libonly"), reinterpret_cast<object *>(lib));
    EXPECT_EQ(style_lookup(nullptr, S("libonly")), lib);
    EXPECT_EQ(style_lookup(po, S("libonly")), nullptr);
    // The style leaves the library table before it enters the patcher's table. The patcher frees
    // what its table holds, so an entry left in the library would outlive the style.
    hashtab_chuckkey(style_librarytable(), S("libonly"));
    // Entries in a patcher's table are stored under the hashed key, not the bare name, while
    // style_lookup is given the bare name and the patcher.
    hashtab_store(style_gethashtab(po, 1), style_hash(po, S("libonly")), reinterpret_cast<object *>(lib));
    EXPECT_EQ(style_lookup(po, S("libonly")), lib);
    object_free(p);  // its table frees the style
}

TEST_F(PatcherStyles, TheApplicationChangesAndResetsTheDefaultStyle)
{
    object *app = static_cast<object *>(S("ruv")->thing);
    ASSERT_NE(app, nullptr);
    // Made before the default changes, so the checks below show that an existing patcher follows
    // the default style and doesn't keep the colours it was created with.
    jpatcher *p = patcher_from(nullptr);
    atom args[12];
    // The message reads as attribute name, kind of fill, eight numbers for two colours, then the
    // angle. With i below 4 giving 1.0, the first colour is opaque white and the second is all
    // zeros; the angle sits at index 10, which makes 11 arguments.
    atom_setsym(args, S("bgfillcolor"));
    atom_setsym(args + 1, S("gradient"));
    for (int i = 0; i < 8; ++i) atom_setfloat(args + 2 + i, i < 4 ? 1.0 : 0.0);
    atom_setfloat(args + 10, 90);
    object_method_typed(app, S("setdefaultstylecolor"), 11, args, nullptr);
    t_fillspec fs{};
    ASSERT_EQ(object_attr_getfillspec(reinterpret_cast<object *>(p), S("bgfillcolor"), &fs), 0);
    EXPECT_TRUE(near(fs.color1, {1, 1, 1, 1}));
    EXPECT_DOUBLE_EQ(fs.angle, 90);
    // No proportion was sent, so the earlier one stays; the message replaces only the parts it
    // names.
    EXPECT_DOUBLE_EQ(fs.proportion, 0.39);
    atom bg[5];
    atom_setsym(bg, S("bgcolor"));
    // All four channels are 0.5, alpha included, so the result also shows that alpha is taken from
    // the message and not forced to 1.
    for (int i = 0; i < 4; ++i) atom_setfloat(bg + 1 + i, 0.5);
    object_method_typed(app, S("setdefaultstylecolor"), 5, bg, nullptr);
    EXPECT_TRUE(near(color_of(p, "bgcolor"), {0.5, 0.5, 0.5, 0.5}));
    object_method_typed(app, S("resetdefaultstyle"), 0, nullptr, nullptr);
    EXPECT_TRUE(near(color_of(p, "bgcolor"), bytes(74, 79, 77)));
    object_free(p);
}

}  // namespace

namespace {

// The jbox must stay the first member, because the box functions treat a pointer to this struct as
// a pointer to a jbox. The four doubles match the attribute registered at this offset as an array
// of four float64.
struct StyledBox {
    jbox b;
    double bgcolor[4];
};

// Filled by the first call of styled_box and kept for the rest of the process, so that the class
// is registered only once however many tests use it.
ruvclass *g_styled = nullptr;
// Shared by all boxes of the class and never emptied by the box code, so a test clears it before
// the step it wants to observe.
std::vector<std::string> g_fontchanges;

void styled_fontchanged(StyledBox *, symbol *attribute)
{
    g_fontchanges.push_back(attribute ? attribute->name : "");
}

// The box measures its text before a style change and fits it after.
std::vector<std::string> g_fitting;

// Answers with fixed numbers that the fitting step can be checked against: 3 lines and a ratio of
// 0.5.
void styled_measuretext(StyledBox *, symbol *which, long *lines, double *ratio)
{
    g_fitting.push_back(std::string("measure ") + which->name);
    *lines = 3;
    *ratio = 0.5;
}

// Logs what it was given, so the test sees whether the measured numbers arrive.
// std::to_string(0.5) is "0.500000", and its first three characters give "0.5", which makes the
// entry "fit patching_rect 3 0.5".
void styled_fontfixwidth(StyledBox *, symbol *which, long lines, double *ratio)
{
    g_fitting.push_back(std::string("fit ") + which->name + " " + std::to_string(lines) + " " +
                        std::to_string(*ratio).substr(0, 3));
}

// Uses only the common box set-up and applies no attributes from the dictionary, so a new box has
// no local bgcolor. jbox_ready comes last, once the box is complete.
void *styled_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<StyledBox *>(object_alloc(g_styled));
    if (!x || jbox_new(&x->b, 0, argc, argv) != RUV_ERR_NONE) return nullptr;
    jbox_ready(&x->b);
    return x;
}

void styled_free(StyledBox *x)
{
    jbox_free(&x->b);
}

// Registers the class on first use, then creates a box in p. The caller owns the box, and the
// tests free it before the patcher.
object *styled_box(jpatcher *p)
{
    if (!g_styled) {
        g_styled =
            class_new("stylestestbox", reinterpret_cast<method>(styled_new),
                      reinterpret_cast<method>(styled_free), sizeof(StyledBox), nullptr, atomtype_gimme, 0);
        jbox_initclass(g_styled, 0);
        class_addattr(g_styled, attr_offset_array_new("bgcolor", S("float64"), 4, 0, nullptr,
                                                      reinterpret_cast<method>(jgraphics_attr_setrgba), 0,
                                                      static_cast<long>(offsetof(StyledBox, bgcolor))));
        class_attr_addattr_parse(g_styled, "bgcolor", "style", S("symbol"), 0, "rgba");
        // This call is what makes bgcolor a style attribute. It is the only one marked so, and a
        // test below expects exactly one style name for this class.
        class_attr_setstyle(g_styled, "bgcolor");
        // The atomtype_cant methods receive plain C arguments and not atoms, so the function
        // signatures must match what the caller passes; the casts hide a mismatch from the
        // compiler.
        class_addmethod(g_styled, reinterpret_cast<method>(styled_fontchanged), "fontchanged", atomtype_cant,
                        0);
        class_addmethod(g_styled, reinterpret_cast<method>(styled_measuretext), "measuretext", atomtype_cant,
                        0);
        class_addmethod(g_styled, reinterpret_cast<method>(styled_fontfixwidth), "fontfixwidth",
                        atomtype_cant, 0);
        class_register(S("box"), g_styled);
    }
    // A box constructor expects the patcher first and the creation dictionary second. The
    // dictionary is empty here and is freed once the box exists.
    atom a[2];
    dictionary *d = dictionary_new();
    atom_setobj(a, p);
    atom_setobj(a + 1, d);
    auto *box = static_cast<object *>(object_new_typed(S("box"), S("stylestestbox"), 2, a));
    object_free(d);
    return box;
}

TEST_F(PatcherStyles, ChoosingAStyleDropsTheLocalValuesItGoverns)
{
    jpatcher *p = patcher_from(nullptr);
    auto *po = reinterpret_cast<object *>(p);
    object *box = styled_box(p);
    ASSERT_NE(box, nullptr);
    long count = 0;
    symbol **names = nullptr;
    // The array of names is allocated for the caller, who frees it; the symbols inside are
    // interned and are not freed.
    object_attr_getstylenames(box, &count, &names);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(names[0], S("bgcolor"));
    sysmem_freeptr(names);

    t_style *red = style_new(S("reds"));
    atom c[4];
    const jrgba r{1, 0, 0, 1};
    jrgba_to_atoms(&r, c);
    // The class name limits this value to boxes of the test class, so it is stored as that class's
    // own value within the style.
    style_setvalueof(red, S("bgcolor"), S("stylestestbox"), 4, c);
    inheritab_setflag(reinterpret_cast<object *>(red), S("bgcolor"), 1, 1, 0);
    // From here on the patcher's table owns the style, which is why the test never frees it.
    hashtab_store(style_gethashtab(po, 1), style_hash(po, S("reds")), reinterpret_cast<object *>(red));

    set_color(box, "bgcolor", {0, 1, 0, 1});
    EXPECT_EQ(object_attr_getinherited(box, S("bgcolor")), 0);
    g_fitting.clear();
    object_attr_setsym(box, S("style"), S(""));  // no style: the local colour stays
    EXPECT_TRUE(near(color_of(box, "bgcolor"), {0, 1, 0, 1}));
    EXPECT_TRUE(g_fitting.empty()) << "no style before or after: nothing changes";
    // Unlike the empty name before, a real style drops the local green: the flag goes back to 1
    // and the box reads red from the style.
    object_attr_setsym(box, S("style"), S("reds"));
    // The text keeps its lines and its share of the width through the change.
    EXPECT_EQ(g_fitting, (std::vector<std::string>{"measure patching_rect", "fit patching_rect 3 0.5"}));
    EXPECT_EQ(object_attr_getinherited(box, S("bgcolor")), 1);
    EXPECT_TRUE(near(color_of(box, "bgcolor"), r));
    EXPECT_EQ(object_attr_getsym(box, S("parentstyle")), S(""));
    // A style that was found leaves parentstyle empty, while a name that leads to no style is
    // reported there, so the unresolved name is not lost.
    object_attr_setsym(box, S("style"), S("missing"));
    EXPECT_EQ(object_attr_getsym(box, S("parentstyle")), S("missing"));
    object_free(box);
    object_free(p);
}

// A patcher's change of one of its style values reaches its boxes: font values make
// the boxes that ask for it refit their text; any other value only redraws them.
TEST_F(PatcherStyles, APatcherStyleChangeReachesItsBoxes)
{
    jpatcher *p = patcher_from(nullptr);
    auto *po = reinterpret_cast<object *>(p);
    object *box = styled_box(p);
    ASSERT_NE(box, nullptr);
    // Each row pairs a changed attribute with the calls the box should receive. An empty list
    // means that fontchanged must not be called, for bgcolor as well as for title.
    const struct {
        const char *attribute;
        std::vector<std::string> heard;
    } cases[] = {
        {"fontsize", {"fontsize"}},
        {"textjustification", {"textjustification"}},
        {"bgcolor", {}},
        {"title", {}},  // not a style value
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.attribute);
        g_fontchanges.clear();
        // The third argument after the message name's symbols is the sender, here the patcher
        // itself, and the last one is the attribute that changed.
        object_method(po, S("notify"), S("jpatcher"), S("patcherattrchange"), po, S(k.attribute));
        EXPECT_EQ(g_fontchanges, k.heard);
    }
    // Only the patcher's own change counts.
    g_fontchanges.clear();
    // The attribute is one that made the box refit above; only the sender differs, so an empty log
    // shows that the sender is what decides.
    object_method(po, S("notify"), S("jpatcher"), S("patcherattrchange"), box, S("fontsize"));
    EXPECT_TRUE(g_fontchanges.empty());
    object_free(box);
    object_free(p);
}

// A box made from a creation dictionary: its style first, then its own values, fills
// among them through the fill store.
struct FillBox {
    jbox b;
    double bgcolor[4];
    double bgfillcolor[4];
};

ruvclass *g_fillbox = nullptr;

// The dictionary is applied after jbox_new, which sets up the box part the attributes rely on, and
// before jbox_ready. The check on argc and type lets the box be created without a dictionary too.
void *fillbox_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<FillBox *>(object_alloc(g_fillbox));
    if (!x || jbox_new(&x->b, 0, argc, argv) != RUV_ERR_NONE) return nullptr;
    if (argc > 1 && atomisdictionary(argv + 1))
        attr_dictionary_process(x, static_cast<dictionary *>(atom_getobj(argv + 1)));
    jbox_ready(&x->b);
    return x;
}

void fillbox_free(FillBox *x)
{
    jbox_free(&x->b);
}

// The same arrangement as styled_box, but with the caller's dictionary, whose values the
// constructor applies. The caller still frees d afterwards.
object *fill_box(jpatcher *p, dictionary *d)
{
    if (!g_fillbox) {
        g_fillbox =
            class_new("stylestestfillbox", reinterpret_cast<method>(fillbox_new),
                      reinterpret_cast<method>(fillbox_free), sizeof(FillBox), nullptr, atomtype_gimme, 0);
        jbox_initclass(g_fillbox, 0);
        // Both attributes get the same set-up as style colours and differ only in name and offset.
        for (const auto &[name, offset] : {std::pair{"bgcolor", offsetof(FillBox, bgcolor)},
                                           std::pair{"bgfillcolor", offsetof(FillBox, bgfillcolor)}}) {
            class_addattr(g_fillbox, attr_offset_array_new(name, S("float64"), 4, 0, nullptr,
                                                           reinterpret_cast<method>(jgraphics_attr_setrgba),
                                                           0, static_cast<long>(offset)));
            class_attr_addattr_parse(g_fillbox, name, "style", S("symbol"), 0, "rgba");
            class_attr_setstyle(g_fillbox, name);
        }
        // Marks bgfillcolor as a fill on top of being a style colour, so it can be read as a
        // t_fillspec and accept flattened entries such as bgfillcolor_color1.
        class_attr_setfill(g_fillbox, "bgfillcolor", 0);
        class_register(S("box"), g_fillbox);
    }
    atom a[2];
    atom_setobj(a, p);
    atom_setobj(a + 1, d);
    return static_cast<object *>(object_new_typed(S("box"), S("stylestestfillbox"), 2, a));
}

TEST_F(PatcherStyles, CreationDictionariesApplyTheStyleFirstAndFillsThroughTheFillStore)
{
    jpatcher *p = patcher_from(nullptr);
    auto *po = reinterpret_cast<object *>(p);
    t_style *reds = style_new(S("reds"));
    atom c[4];
    const jrgba red{1, 0, 0, 1};
    jrgba_to_atoms(&red, c);
    style_setvalueof(reds, S("bgcolor"), S("stylestestfillbox"), 4, c);
    inheritab_setflag(reinterpret_cast<object *>(reds), S("bgcolor"), 1, 1, 0);
    hashtab_store(style_gethashtab(po, 1), style_hash(po, S("reds")), reinterpret_cast<object *>(reds));

    // A negative red means that this colour is not checked, and a bgcolor_inherited of -1 skips
    // the checks of bgcolor and style. In the first two rows bgcolor stands before the style on
    // purpose: applied in that order, choosing reds would drop the green of the second row.
    const struct {
        const char *what;
        const char *json;
        jrgba bgcolor;
        long bgcolor_inherited;
        jrgba fillcolor, fillcolor1;
        long fill_inherited;
    } cases[] = {
        {"the style's value, given again, stays inherited",
         R"({"bgcolor": [1.0, 0.0, 0.0, 1.0], "style": "reds"})",
         red,
         1,
         {-1, -1, -1, -1},
         {-1, -1, -1, -1},
         1},
        {"a value of its own, before the style in the dictionary, stays local",
         R"({"bgcolor": [0.0, 1.0, 0.0, 1.0], "style": "reds"})",
         {0, 1, 0, 1},
         0,
         {-1, -1, -1, -1},
         {-1, -1, -1, -1},
         1},
        {"a plain colour for the fill",
         R"({"bgfillcolor": [0.0, 0.0, 1.0, 1.0]})",
         {-1, -1, -1, -1},
         -1,
         {0, 0, 1, 1},
         {-1, -1, -1, -1},
         0},
        {"a flattened fill entry",
         R"({"bgfillcolor_color1": [1.0, 0.0, 0.0, 1.0]})",
         {-1, -1, -1, -1},
         -1,
         {-1, -1, -1, -1},
         red,
         0},
    };
    // Each row gets a box of its own in the same patcher, so no local value carries over from one
    // row to the next.
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        dictionary *d = parse(k.json);
        ASSERT_NE(d, nullptr);
        object *box = fill_box(p, d);
        object_free(d);
        ASSERT_NE(box, nullptr);
        if (k.bgcolor_inherited >= 0) {
            EXPECT_TRUE(near(color_of(box, "bgcolor"), k.bgcolor));
            EXPECT_EQ(object_attr_getinherited(box, S("bgcolor")), k.bgcolor_inherited);
            EXPECT_EQ(object_attr_getsym(box, S("style")), S("reds"));
        }
        t_fillspec fs{};
        ASSERT_EQ(object_attr_getfillspec(box, S("bgfillcolor"), &fs), 0);
        if (k.fillcolor.red >= 0) {
            // A single colour given for a fill turns the inherited gradient into a plain fill.
            EXPECT_EQ(fs.gradient, 0);
            EXPECT_TRUE(near(fs.color, k.fillcolor));
        }
        if (k.fillcolor1.red >= 0) {
            EXPECT_TRUE(near(fs.color1, k.fillcolor1));
        }
        EXPECT_EQ(object_attr_getinherited(box, S("bgfillcolor")), k.fill_inherited);
        object_free(box);
    }
    object_free(p);
}

TEST_F(PatcherStyles, APaintPassHandsEachBoxWhatItWouldReadAlone)
{
    // Through a paint pass the boxes that inherit a value share one walk from their
    // patcher: each must still read what it reads without a pass, changes made during
    // the pass included, and a class's own value in a style stays that class's.
    jpatcher *p = patcher_from(nullptr);
    auto *po = reinterpret_cast<object *>(p);
    // Two boxes of one class and one of another: a and b can share what they inherit, while f must
    // not be handed their value, nor they its own.
    object *a = styled_box(p), *b = styled_box(p);
    dictionary *d = parse("{}");
    object *f = fill_box(p, d);
    object_free(d);
    ASSERT_TRUE(a && b && f);
    atom c[4];
    const jrgba red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1}, grey{0.5, 0.5, 0.5, 1};
    // The global style keeps a value for the fill box's class alone.
    dictionary *sub = nullptr;
    // The global style's bgcolor entry is itself a dictionary keyed by class. The pointer is
    // borrowed from the style, so the test adds an entry and later deletes it, but never frees the
    // dictionary.
    ASSERT_EQ(
        dictionary_getdictionary(style_getglobal()->values, S("bgcolor"), reinterpret_cast<object **>(&sub)),
        RUV_ERR_NONE);
    jrgba_to_atoms(&blue, c);
    dictionary_appendatoms(sub, S("stylestestfillbox"), 4, c);
    t_style *greens = style_new(S("greens"));
    jrgba_to_atoms(&green, c);
    style_setvalueof(greens, S("bgcolor"), S("stylestestbox"), 4, c);
    inheritab_setflag(reinterpret_cast<object *>(greens), S("bgcolor"), 1, 1, 0);
    hashtab_store(style_gethashtab(po, 1), style_hash(po, S("greens")), reinterpret_cast<object *>(greens));

    // The steps build on each other: the patcher is already red when box a turns blue, and a keeps
    // that blue when the patcher turns grey. Reordering them changes what each one covers.
    const struct {
        const char *what;
        std::function<void()> change;
    } steps[] = {
        {"the global style's values", [] {}},
        {"the patcher's own colour", [&] { set_color(p, "bgcolor", red); }},
        {"one box's own colour", [&] { set_color(a, "bgcolor", blue); }},
        {"the patcher's colour again", [&] { set_color(p, "bgcolor", grey); }},
        {"a box choosing a style", [&] { object_attr_setsym(b, S("style"), S("greens")); }},
    };
    auto read_all = [&] {
        std::vector<jrgba> out;
        for (object *box : {a, b, f}) out.push_back(color_of(box, "bgcolor"));
        return out;
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        std::vector<jrgba> first, again;
        {
            // The pass lasts as long as this object, so the inner braces decide which reads happen
            // within it and which after it.
            const StylePaintPass pass;
            // Reading before the change gives the pass values to remember. Without this a value
            // kept too long would go unnoticed, as nothing would have been remembered yet.
            read_all();
            step.change();
            first = read_all();
            // The second round covers values remembered since the change, where the first covers
            // those that had to be looked up again.
            again = read_all();
        }
        // Read after the pass has ended, these colours are the reference for both rounds.
        const std::vector<jrgba> alone = read_all();
        for (size_t k = 0; k < alone.size(); ++k) {
            EXPECT_TRUE(near(first[k], alone[k])) << "box " << k << " red " << first[k].red;
            EXPECT_TRUE(near(again[k], alone[k])) << "box " << k << " red " << again[k].red;
        }
    }
    // The loop only shows that both ways of reading agree, which they would also do if both were
    // wrong. This pins the last step to a known colour.
    EXPECT_TRUE(near(color_of(b, "bgcolor"), green)) << "the chosen style's value";
    dictionary_deleteentry(sub, S("stylestestfillbox"));
    object_free(a);
    object_free(b);
    object_free(f);
    object_free(p);
}

// A style registered during a paint pass under a name the patcher's chain named before
// it existed (through the table, which tells the style code nothing) is read by the
// boxes painted after, as it is read after the pass; and paint code keeping what it
// read for the pass is told to read again.
TEST_F(PatcherStyles, AStyleRegisteredDuringAPaintPassIsReadByTheBoxesPaintedAfter)
{
    const jrgba green{0, 1, 0, 1};
    // Names a parent that doesn't exist yet. It stays in the factory table through both cases, so
    // the second one can reach the late style through it.
    t_style *naming = style_new(S("stylestest_naming"));
    object_attr_setsym(naming, S("style"), S("stylestest_later"));
    hashtab_store(style_factorytable(), S("stylestest_naming"), reinterpret_cast<object *>(naming));
    const struct {
        const char *what;
        const char *chosen;  // the patcher's style
    } cases[] = {
        {"the patcher's style", "stylestest_later"},
        {"the parent of the patcher's style", "stylestest_naming"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        jpatcher *p = patcher_from(nullptr);
        object *a = styled_box(p), *b = styled_box(p);
        ASSERT_TRUE(a && b);
        // Chosen while stylestest_later is still in no table, so in the first case the patcher's
        // own style is unresolved and in the second the parent of its style is.
        object_attr_setsym(p, S("style"), S(c.chosen));
        t_style *later = style_new(S("stylestest_later"));
        atom v[4];
        jrgba_to_atoms(&green, v);
        // No class is given, unlike in the tests above, so the value isn't tied to one box class.
        style_setvalueof(later, S("bgcolor"), nullptr, 4, v);
        inheritab_setflag(reinterpret_cast<object *>(later), S("bgcolor"), 1, 1, 0);
        // Reads each box twice, through its attribute and through style_pass_getjrgba, which gives
        // four colours in the order a, a, b, b. The index k in the messages below counts these
        // reads, not boxes.
        auto read_all = [&] {
            std::vector<jrgba> out;
            for (object *box : {a, b}) {
                out.push_back(color_of(box, "bgcolor"));
                jrgba passed{-1, -1, -1, -1};
                style_pass_getjrgba(box, S("bgcolor"), &passed);
                out.push_back(passed);
            }
            return out;
        };
        std::vector<jrgba> first, after;
        unsigned long before_generation = 0, after_generation = 0;
        {
            const StylePaintPass pass;
            first = read_all();
            // The number is compared, not interpreted: paint code that keeps a colour can keep
            // this number with it and read again once it differs.
            before_generation = style_paint_pass_generation();
            // Only the table is touched here. No style function is called, so the pass has to
            // notice the new entry by itself.
            hashtab_store(style_factorytable(), S("stylestest_later"), reinterpret_cast<object *>(later));
            after_generation = style_paint_pass_generation();
            after = read_all();
        }
        EXPECT_FALSE(near(first[0], green)) << "not there yet";
        EXPECT_NE(before_generation, after_generation);
        const std::vector<jrgba> alone = read_all();
        for (size_t k = 0; k < alone.size(); ++k) {
            EXPECT_TRUE(near(alone[k], green)) << "read " << k << " red " << alone[k].red;
            EXPECT_TRUE(near(after[k], alone[k])) << "read " << k << " red " << after[k].red;
        }
        // Taking the name out also matters for the next case, which has to start with
        // stylestest_later unregistered again. The table doesn't free the style, so that follows
        // separately.
        hashtab_chuckkey(style_factorytable(), S("stylestest_later"));
        object_free(later);
        object_free(a);
        object_free(b);
        object_free(p);
    }
    hashtab_chuckkey(style_factorytable(), S("stylestest_naming"));
    object_free(naming);
}

}  // namespace
