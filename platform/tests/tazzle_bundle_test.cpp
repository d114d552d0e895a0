// The bundle tazzle.rvq as the kernel finds it: by the box class name "tzl.matrix"
// through its object-file line, binding the engine's object with the twelve entries;
// "tzl.matrix" boxes made from their arguments, with clear console errors for bad
// ones; the application's placeholder loading the engine on its first message; and a
// sketch image exchanging pixels with a named engine matrix.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/appobject.h"
#include "console_capture.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/path.h"
#include "ruv/sketch_image.h"
#include "ruv/symbol.h"
#include "tazzle_recorder.h"
#include "test_atoms.h"

namespace {

using ruvtest::along;
using ruvtest::asym;
using ruvtest::parse_atoms;
using ruvtest::S;

// The line of init/tazzle-objects.txt, as start-up reads it.
ruvclass *load_matrix_box()
{
    // Maps the box class name to the file that defines it; the lookup by name then loads that
    // file. Repeating this in the tests lets each of them run alone or in any order.
    nametab_add(S("tzl.matrix"), S("tazzle"), nullptr, 0);
    return class_findbyname(S("box"), S("tzl.matrix"));
}

object *make_box(const std::string &args)
{
    // The text becomes typed atoms, so "4" and "4." reach the box as different kinds of number.
    // The result is null when the box refuses its arguments.
    std::vector<atom> argv = parse_atoms(args);
    return static_cast<object *>(object_new_typed(S("box"), S("tzl.matrix"), (long)argv.size(), argv.data()));
}

t_tzl_matrix_info info_of(void *matrix)
{
    // The record is a snapshot: after a matrix changes size or type it has to be asked for again.
    t_tzl_matrix_info info{};
    tzl_object_method(matrix, S("getinfo"), &info);
    return info;
}

using tazzletest::make_recorder;

TEST(TazzleBundle, TheMatrixBoxNameLoadsTheBundleAndBindsTheEngine)
{
    ASSERT_NE(load_matrix_box(), nullptr);
    // The engine is reached through the object bound to its symbol, which is how other code finds
    // it by name.
    auto *engine = static_cast<object *>(S("tazzle")->thing);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(object_classname(engine), S("tazzle"));
    EXPECT_EQ(S("tzl")->thing, engine);
    // Binding again answers the object that is already bound and makes no second one.
    EXPECT_EQ(engine, tzl_engine_bind());
    EXPECT_EQ(obex_tzl_init(), 1);
    for (long i = 0; i < TZL_ENTRY_COUNT; ++i) EXPECT_NE(obex_tzl_entry(i), nullptr) << obex_tzl_entry_name(i);
}

TEST(TazzleBundle, ABoxHoldsOneRegisteredMatrixMadeFromItsArguments)
{
    ASSERT_NE(load_matrix_box(), nullptr);
    struct Case {
        const char *args;
        const char *name;  // null: a unique one
        const char *type;
        long planes;
        std::vector<long> dims;
    };
    // The arguments are an optional name, then planes, type and dimensions. What is left out falls
    // back to 4 planes of char at 1 by 1, so "2 float64" still has dimensions 1 1. Floats are
    // accepted when they are whole, as in "4." and "6.".
    const Case cases[] = {
        {"", nullptr, "char", 4, {1, 1}},
        {"tazzle_test_named", "tazzle_test_named", "char", 4, {1, 1}},
        {"3 float32 5 4", nullptr, "float32", 3, {5, 4}},
        {"tazzle_test_cube 1 long 2 3 4", "tazzle_test_cube", "long", 1, {2, 3, 4}},
        {"2 float64", nullptr, "float64", 2, {1, 1}},
        {"4. char 6. 2", nullptr, "char", 4, {6, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        ConsoleCapture capture;
        object *x = make_box(c.args);
        ASSERT_NE(x, nullptr);
        EXPECT_TRUE(capture.texts().empty());
        object *recorder = make_recorder();
        // The recorder listens on the box's first outlet, which is how the test learns a generated
        // matrix name.
        outlet_add(outlet_nth(x, 0), recorder);
        // The list of heard messages is shared between recorders, so it is emptied before the bang
        // that is to be counted.
        tazzletest::heard().clear();
        object_method(x, S("bang"));
        ASSERT_EQ(tazzletest::heard().size(), 1u);
        const std::string said = tazzletest::heard()[0];
        ASSERT_EQ(said.rfind("tzl_matrix ", 0), 0u) << said;
        // The message reads "tzl_matrix" and a space, 11 characters, followed by the name.
        symbol *name = S(said.substr(11).c_str());
        if (c.name) {
            EXPECT_EQ(name, S(c.name));
        }
        void *matrix = tzl_object_findregistered(name);
        ASSERT_NE(matrix, nullptr) << name->name;
        EXPECT_EQ(tzl_object_classname(matrix), S("tzl_matrix"));
        const t_tzl_matrix_info info = info_of(matrix);
        EXPECT_EQ(info.type, S(c.type));
        EXPECT_EQ(info.planecount, c.planes);
        // Just the first dimcount entries of the array are in use, so the comparison also checks
        // the number of dimensions.
        EXPECT_EQ(std::vector<long>(info.dim, info.dim + info.dimcount), c.dims);
        // The kernel reaches the same matrix through the engine's find entry.
        auto find = reinterpret_cast<void *(*)(symbol *)>(obex_tzl_entry(TZL_ENTRY_OBJECT_FINDREGISTERED));
        EXPECT_EQ(find(name), matrix);
        object_free(x);
        // The box owns its matrix, so the name is free again for later cases.
        EXPECT_EQ(tzl_object_findregistered(name), nullptr) << "the box's matrix goes with it";
        object_free(recorder);
    }
}

TEST(TazzleBundle, BadArgumentsMakeNoBoxAndSayWhy)
{
    ASSERT_NE(load_matrix_box(), nullptr);
    std::string many = "4 char";
    // Builds 33 dimensions, one more than the limit.
    for (int i = 0; i < 33; ++i) many += " 1";
    struct Case {
        std::string args;
        std::string error;  // the first console error
    };
    // A leading symbol is taken as the name, so in "tazzle_test_bad other 4" it is "other" that
    // fails as the plane count. Dimensions are counted from 0 in the messages. In the last row a
    // cell takes 32 * 8 = 256 bytes and there are 2^60 cells, so the size of 2^68 bytes does not
    // fit 64 bits and must be refused instead of wrapping to a small number.
    const Case cases[] = {
        {"0 char 2 2", "tzl.matrix: the plane count must be a whole number from 1 to 32, not 0"},
        {"33 char 2 2", "tzl.matrix: the plane count must be a whole number from 1 to 32, not 33"},
        {"2.5 char", "tzl.matrix: the plane count must be a whole number from 1 to 32, not 2.50"},
        {"tazzle_test_bad other 4", "tzl.matrix: the plane count must be a whole number from 1 to 32, not other"},
        {"4 half 2 2", "tzl.matrix: the cell type must be char, long, float32 or float64, not half"},
        {"4 3 2", "tzl.matrix: the cell type must be char, long, float32 or float64, not 3"},
        {"4 char 2 -1", "tzl.matrix: dimension 1 must be a whole number of at least 1, not -1"},
        {"4 char 0", "tzl.matrix: dimension 0 must be a whole number of at least 1, not 0"},
        {"4 char 2 1.5", "tzl.matrix: dimension 1 must be a whole number of at least 1, not 1.50"},
        {"4 char 2 wide", "tzl.matrix: dimension 1 must be a whole number of at least 1, not wide"},
        {many, "tzl.matrix: at most 32 dimensions, not 33"},
        {"4 char 2 2 @planecount 3", "tzl.matrix: the box has no attributes to set (@planecount)"},
        {"@name tazzle_test_bad", "tzl.matrix: the box has no attributes to set (@name)"},
        {"32 float64 1048576 1048576 1048576", "tzl_matrix: too large"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args);
        ConsoleCapture capture;
        EXPECT_EQ(make_box(c.args), nullptr);
        const std::vector<std::string> errors = capture.texts(1);
        ASSERT_FALSE(errors.empty());
        // Only the first line is compared, which leaves room for further errors about the box that
        // could not be made.
        EXPECT_EQ(errors[0], c.error);
    }
    // Two of the refused boxes mention this name, and neither may leave it registered.
    EXPECT_EQ(tzl_object_findregistered(S("tazzle_test_bad")), nullptr);

    // An empty name, and a name another matrix holds.
    {
        ConsoleCapture capture;
        atom empty = asym("");
        EXPECT_EQ(object_new_typed(S("box"), S("tzl.matrix"), 1, &empty), nullptr);
        EXPECT_EQ(capture.texts(1), (std::vector<std::string>{"tzl.matrix: the matrix name is empty"}));
    }
    object *first = make_box("tazzle_test_taken 1 char 2");
    ASSERT_NE(first, nullptr);
    // Kept so that the pointer can be compared afterwards: the refused second box must not replace
    // or change the matrix that holds the name.
    void *held = tzl_object_findregistered(S("tazzle_test_taken"));
    {
        ConsoleCapture capture;
        EXPECT_EQ(make_box("tazzle_test_taken 4 char 8 8"), nullptr);
        EXPECT_EQ(capture.texts(1),
                  (std::vector<std::string>{"tzl.matrix: the name tazzle_test_taken belongs to another object"}));
    }
    EXPECT_EQ(tzl_object_findregistered(S("tazzle_test_taken")), held);
    EXPECT_EQ(info_of(held).planecount, 1) << "the first box keeps its matrix";
    object_free(first);
}

TEST(TazzleBundle, ThePlaceholderLoadsTheEngineAndPassesItsFirstMessageOn)
{
    // Adds the name without looking the class up, so that loading is left to the placeholder's
    // first message.
    nametab_add(S("tzl.matrix"), S("tazzle"), nullptr, 0);
    // Whatever is bound now, the placeholder stands under the names again.
    S("tazzle")->thing = nullptr;
    // This comes after the binding is cleared, because with an engine bound the same call answers
    // the engine instead of a placeholder.
    object *placeholder = tazzledummy_new();
    ASSERT_NE(placeholder, nullptr);
    ASSERT_EQ(object_classname(placeholder), S("tazzledummy"));
    S("tazzle")->thing = placeholder;
    S("tzl")->thing = placeholder;

    ConsoleCapture capture;
    atom a = along(5);
    // The placeholder loads the engine while handling this message, and both names must point to
    // the engine once the call returns.
    typedmess(placeholder, S("tazzle_test_message"), 1, &a);
    auto *engine = static_cast<object *>(S("tazzle")->thing);
    ASSERT_NE(engine, placeholder);
    EXPECT_EQ(object_classname(engine), S("tazzle"));
    EXPECT_EQ(S("tzl")->thing, engine);
    EXPECT_EQ(obex_tzl_init(), 1);
    EXPECT_EQ(tazzledummy_new(), engine) << "with the engine loaded, callers get its object";
    // The message went on to the engine's object, which has no such method; from then
    // on messages go straight on.
    typedmess(placeholder, S("tazzle_test_other"), 0, nullptr);
    const std::vector<CapturedRow> rows = capture.rows();
    ASSERT_EQ(rows.size(), 2u);
    for (const CapturedRow &row : rows) {
        EXPECT_EQ(row.kind, 1);
        // The source is the engine's class and not the placeholder's, which shows that both
        // messages were really passed on.
        EXPECT_EQ(row.source, "tazzle");
    }
    EXPECT_EQ(rows[0].text, "doesn't understand \"tazzle_test_message\"");
    EXPECT_EQ(rows[1].text, "doesn't understand \"tazzle_test_other\"");
}

// A sketch image reads a named matrix through the engine's own info record: its size,
// planes, type and row stride.
TEST(TazzleBundle, ASketchImageExchangesPixelsWithANamedEngineMatrix)
{
    ASSERT_NE(load_matrix_box(), nullptr);
    sketch_image_init();
    // The image starts from a single size of 2, so the width of 3 found later can only have come
    // from the matrix.
    atom side = along(2);
    auto *image = static_cast<t_sketch_image *>(object_new_typed(S("nobox"), S("sketch_image"), 1, &side));
    ASSERT_NE(image, nullptr);
    using Gimme = long (*)(void *, symbol *, long, atom *);
    // Fetches the method and calls it directly, because the test needs the long it returns. The
    // cast has to match the method's signature.
    auto send = [image](const char *selector, const char *name) {
        atom a = asym(name);
        method fn = object_getmethod(image, S(selector));
        return reinterpret_cast<Gimme>(fn)(image, S(selector), 1, &a);
    };

    // 3 by 2 cells alpha, red, green, blue; cell (x, y) holds 10y + x in each plane
    // plus the plane's number.
    object *source = make_box("tazzle_test_picture 4 char 3 2");
    ASSERT_NE(source, nullptr);
    void *m = tzl_object_findregistered(S("tazzle_test_picture"));
    const t_tzl_matrix_info info = info_of(m);
    unsigned char *cells = nullptr;
    tzl_object_method(m, S("getdata"), &cells);
    ASSERT_NE(cells, nullptr);
    // Since 100 * p / 2 is evaluated from the left, each plane adds 50. Cell (2, 1) holds 12, 62,
    // 112 and 162, which fits a byte. Positions go through the strides, as a row may take more
    // bytes than its cells need.
    for (long y = 0; y < 2; ++y)
        for (long x = 0; x < 3; ++x)
            for (long p = 0; p < 4; ++p)
                cells[y * info.dimstride[1] + x * info.dimstride[0] + p] = (unsigned char)(10 * y + x + 100 * p / 2);
    EXPECT_EQ(send("fromnamedmatrix", "tazzle_test_picture"), 0);
    ASSERT_EQ(image->width, 3);
    ASSERT_EQ(image->height, 2);
    long stride = 0, pixel = 0;
    // The lock fills in the row stride, which is the image's own and need not equal the matrix's.
    unsigned char *px = jgraphics_image_surface_lockpixels_readonly(image->surface, 0, 0, 3, 2, &stride, &pixel);
    ASSERT_NE(px, nullptr);
    // Pixel bytes blue, green, red, alpha from planes 3, 2, 1, 0.
    const unsigned char *last = px + 1 * stride + 2 * 4;
    EXPECT_EQ(std::vector<int>(last, last + 4), (std::vector<int>{12 + 150, 12 + 100, 12 + 50, 12}));
    const unsigned char *second = px + 1 * 4;
    EXPECT_EQ(std::vector<int>(second, second + 4), (std::vector<int>{1 + 150, 1 + 100, 1 + 50, 1}));
    // Released before the image is used again below, and with the same pointer the lock gave out.
    jgraphics_image_surface_unlockpixels_readonly(image->surface, px);

    // Into a matrix of another size and type: it takes the image's size, 4 planes of char.
    object *target = make_box("tazzle_test_target 1 float32 7");
    ASSERT_NE(target, nullptr);
    void *t = tzl_object_findregistered(S("tazzle_test_target"));
    EXPECT_EQ(send("tonamedmatrix", "tazzle_test_target"), 0);
    // Information and data are both fetched after the message, since the matrix takes on a new
    // layout during it.
    const t_tzl_matrix_info out = info_of(t);
    EXPECT_EQ(out.type, S("char"));
    EXPECT_EQ(out.planecount, 4);
    EXPECT_EQ(out.dimcount, 2);
    EXPECT_EQ(out.dim[0], 3);
    EXPECT_EQ(out.dim[1], 2);
    unsigned char *back = nullptr;
    tzl_object_method(t, S("getdata"), &back);
    ASSERT_NE(back, nullptr);
    // Two rows of three cells with four planes make 24 values. For i = 23, y is 1, x is 11 / 4 = 2
    // and p is 3, which gives 12 + 150 = 162, the value written into the source.
    for (long i = 0; i < 24; ++i) {
        const long y = i / 12, x = i % 12 / 4, p = i % 4;
        EXPECT_EQ(back[y * out.dimstride[1] + x * out.dimstride[0] + p], 10 * y + x + 100 * p / 2) << i;
    }

    // Only 4-plane char matrices are read; the image keeps its size.
    object *three = make_box("tazzle_test_three 3 char 5 5");
    object *floats = make_box("tazzle_test_floats 4 float32 5 5");
    EXPECT_EQ(send("fromnamedmatrix", "tazzle_test_three"), -1);
    EXPECT_EQ(send("fromnamedmatrix", "tazzle_test_floats"), -1);
    // No matrix has this name, and that is answered with the same -1.
    EXPECT_EQ(send("fromnamedmatrix", "tazzle_test_nothing"), -1);
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 2);
    // Each box takes its matrix with it, which leaves the names free for other tests.
    for (object *box : {source, target, three, floats}) object_free(box);
    object_free(image);
}

}  // namespace
