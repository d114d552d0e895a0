// The RGBA image buffer by message: construction, pixels and channels written and
// read back byte by byte on buffers of a few pixels, colour keying, region and
// channel copies and blends, flips, the transpose and the rescale, and the buffers
// and files it refuses.
#include "ruv/sketch_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console_capture.h"
#include "default_folder_kept.h"
#include "platform/tazzle/tazzleapi.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/bitwrap.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "test_atoms.h"
#include "test_files.h"
#include "video_library_fake.h"

namespace {

using Bytes = std::vector<int>;

struct Image {
    explicit Image(std::vector<atom> args = {})
    {
        // Each instance calls the class setup, so that a test can run alone; the setup has to bear
        // being called repeatedly.
        sketch_image_init();
        x = static_cast<t_sketch_image *>(object_new_typed(gensym("nobox"), gensym("sketch_image"),
                                                           static_cast<long>(args.size()), args.data()));
    }
    ~Image() { object_free(x); }
    Image(const Image &) = delete;
    Image &operator=(const Image &) = delete;

    // The message's own result (0, or -1 when refused), which a typed call does not pass on.
    long send(const char *selector, std::vector<atom> args = {})
    {
        using Gimme = long (*)(void *, symbol *, long, atom *);
        // The method is fetched and called through a cast, so the selector must name one that
        // takes the object, the selector, a count and atoms, and returns a long.
        method fn = object_getmethod(x, gensym(selector));
        return reinterpret_cast<Gimme>(fn)(x, gensym(selector), static_cast<long>(args.size()), args.data());
    }

    // Every byte, rows packed, in memory order blue, green, red, alpha.
    Bytes bytes() const
    {
        // A row in memory may be longer than width × 4 bytes, so rows are found by the stride and
        // packed here; the sizes the tests expect hold no padding.
        long stride = 0, pixel = 0;
        unsigned char *p = jgraphics_image_surface_lockpixels_readonly(x->surface, 0, 0, x->width, x->height,
                                                                       &stride, &pixel);
        Bytes out;
        if (!p) return out;
        for (long y = 0; y < x->height; ++y)
            for (long i = 0; i < x->width * 4; ++i) out.push_back(p[y * stride + i]);
        // Each successful lock is matched by an unlock, before the bytes are handed on.
        jgraphics_image_surface_unlockpixels_readonly(x->surface, p);
        return out;
    }
    // One pixel as red, green, blue, alpha bytes.
    Bytes rgba(long px, long py) const
    {
        const Bytes b = bytes();
        // Pixel (2, 1) of a buffer 3 wide starts at (1 × 3 + 2) × 4 = 20. The position must lie
        // inside the buffer, as nothing checks it here.
        const size_t i = static_cast<size_t>((py * x->width + px) * 4);
        return {b[i + 2], b[i + 1], b[i], b[i + 3]};
    }
    // Sets pixels from red, green, blue, alpha bytes.
    void put(long px, long py, Bytes v)
    {
        // The object truncates, so each byte is sent half a step high: 200 goes as 200.5 / 255 and
        // comes back as 200, where 200 / 255 could round down to 199.
        send("setpixel", {L(px), L(py), B(v[0]), B(v[1]), B(v[2]), B(v[3])});
    }

    static atom L(long v) { return ruvtest::along(v); }
    static atom F(double v) { return ruvtest::afloat(v); }
    // A byte value as the float that converts back to it.
    static atom B(int v) { return F((v + 0.5) / 255.0); }
    static atom S(const char *s) { return ruvtest::asym(s); }
    static atom O(void *o) { return ruvtest::aobj(o); }

    t_sketch_image *x = nullptr;
};

using A = Image;

TEST(SketchImage, IsMadeAtItsSizeOpaqueBlack)
{
    struct Case {
        std::vector<atom> args;
        long width, height;
    };
    // No arguments give 32 by 32, one number serves for both sides, and sizes below 1 are raised
    // to 1.
    const Case cases[] = {
        {{}, 32, 32}, {{A::L(5)}, 5, 5}, {{A::L(0), A::L(-3)}, 1, 1}, {{A::L(7), A::L(3)}, 7, 3}};
    for (const Case &c : cases) {
        Image im(c.args);
        ASSERT_NE(im.x, nullptr);
        EXPECT_EQ(im.x->width, c.width);
        EXPECT_EQ(im.x->height, c.height);
        const Bytes b = im.bytes();
        ASSERT_EQ(b.size(), static_cast<size_t>(c.width * c.height * 4));
        // Every fourth byte is alpha, which starts at 255 while the colours start at 0.
        for (size_t i = 0; i < b.size(); ++i) ASSERT_EQ(b[i], i % 4 == 3 ? 255 : 0) << "byte " << i;
    }
    Image sized({A::L(2)});
    atom size[2] = {A::L(3), A::L(2)};
    object_attr_setvalueof(sized.x, gensym("size"), 2, size);
    // The new size is 3 × 2 pixels of 4 bytes, 24 in all.
    EXPECT_EQ(sized.bytes().size(), 24u);
}

TEST(SketchImage, WritesAndReadsPixelsUnpremultiplied)
{
    Image im({A::L(2), A::L(2)});
    // 0.5 × 255 = 127.5 is cut to 127, and 0.25 to 63. The red stays 255 beside an alpha of 127; a
    // premultiplied buffer would hold about half of it.
    im.send("setpixel", {A::L(1), A::L(0), A::F(1), A::F(0.5), A::F(0.25), A::F(0.5)});
    // A pixel outside the buffer is ignored, and the byte check below shows that no neighbour was
    // touched.
    im.send("setpixel", {A::L(-1), A::L(0), A::F(1), A::F(1), A::F(1), A::F(1)});
    // 2 is held to 255 and -1 to 0, 0.999 gives 254, and the alpha left out becomes 255.
    im.send("setpixel", {A::L(0), A::L(1), A::F(2), A::F(-1), A::F(0.999)});
    EXPECT_EQ(im.bytes(), (Bytes{0, 0, 0, 255, 63, 127, 255, 127, 254, 0, 255, 255, 0, 0, 0, 255}));

    struct Case {
        long px, py;
        double rgba[4];
    };
    // The stored bytes come back divided by 255, so the 0.5 written above reads as 127 / 255.
    // Places outside the buffer read as opaque black.
    const Case cases[] = {
        {1, 0, {1.0, 127 / 255.0, 63 / 255.0, 127 / 255.0}}, {-1, 0, {0, 0, 0, 1}}, {0, 5, {0, 0, 0, 1}}};
    for (const Case &c : cases) {
        atom args[2] = {A::L(c.px), A::L(c.py)};
        atom rv;
        // The result starts as a number, so finding an object in it proves that the call filled
        // it.
        atom_setlong(&rv, 0);
        ASSERT_EQ(object_method_typed(im.x, gensym("getpixel"), 2, args, &rv), 0);
        ASSERT_EQ(atom_gettype(&rv), atomtype_obj);
        auto *answer = static_cast<atomarray *>(atom_getobj(&rv));
        long ac = 0;
        atom *av = nullptr;
        atomarray_getatoms(answer, &ac, &av);
        ASSERT_EQ(ac, 4);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(atom_gettype(av + i), atomtype_float);
            EXPECT_DOUBLE_EQ(atom_getfloat(av + i), c.rgba[i]) << c.px << "," << c.py << " channel " << i;
        }
        // The answer is a new array that belongs to the caller.
        object_free(answer);
    }
}

TEST(SketchImage, ClearsAdjustsAndKeysChannels)
{
    Image im({A::L(3), A::L(1)});
    im.send("clear", {A::F(0.5), A::F(0.25), A::F(1.0), A::F(0.5)});
    EXPECT_EQ(im.rgba(2, 0), (Bytes{127, 63, 255, 127}));
    // The value 2.0 is held to a full channel of 255, and the other three keep theirs.
    EXPECT_EQ(im.send("clearchannel", {A::S("green"), A::F(2.0)}), 0);
    EXPECT_EQ(im.rgba(0, 0), (Bytes{127, 255, 255, 127}));
    // An unknown channel name is refused before any byte changes.
    EXPECT_EQ(im.send("clearchannel", {A::S("purple")}), -1);
    EXPECT_EQ(im.rgba(0, 0), (Bytes{127, 255, 255, 127}));
    // 127 × 1.5 = 190 (scale 384), plus 0.1 × 255 = 25.
    EXPECT_EQ(im.send("adjustchannel", {A::S("red"), A::F(1.5), A::F(0.1)}), 0);
    EXPECT_EQ(im.rgba(1, 0), (Bytes{215, 255, 255, 127}));
    // 127 × 4 = 508 has to stop at 255 and not wrap round the byte.
    im.send("adjustchannel", {A::S("alpha"), A::F(4.0)});
    EXPECT_EQ(im.rgba(1, 0)[3], 255);

    // Distances from black 20, 40 and 60 against a tolerance and a fade of 25.
    Image keyed({A::L(3), A::L(1)});
    for (long i = 0; i < 3; ++i) keyed.put(i, 0, {static_cast<int>(20 * (i + 1)), 0, 0, 255});
    // 20 lies within the tolerance and becomes clear; 60 lies beyond 25 + 25 = 50 and stays
    // opaque. 40 is 15 / 25 = 0.6 of the way through the fade, just under 153 in whole numbers.
    keyed.send("alphachroma", {A::F(0), A::F(0), A::F(0), A::F(0.1), A::F(0.1), A::F(0), A::F(1)});
    EXPECT_EQ(keyed.rgba(0, 0)[3], 0);
    EXPECT_EQ(keyed.rgba(1, 0)[3], 152);
    EXPECT_EQ(keyed.rgba(2, 0)[3], 255);
}

TEST(SketchImage, CopiesAndBlendsRegions)
{
    Image src({A::L(16), A::L(2)});
    // Red is ten times the column, so the colour that arrives tells which source column it came
    // from.
    for (long i = 0; i < 16; ++i) src.put(i, 0, {static_cast<int>(i * 10), 7, 9, 255});
    src.put(12, 1, {200, 100, 50, 128});

    struct Case {
        const char *what;
        std::vector<atom> args;
        long dest_x;
        Bytes want;  // red, green, blue, alpha at (dest_x, 0)
    };
    // After the source come the destination x and y, the source x and y, then width and height.
    // The first case puts column 3, red 30, at x 1. A destination of -10 cuts off ten columns, so
    // column 10, red 100, lands at 0.
    const Case cases[] = {
        {"a plain copy",
         {A::O(src.x), A::L(1), A::L(0), A::L(3), A::L(0), A::L(2), A::L(1)},
         1,
         {30, 7, 9, 255}},
        {"a negative destination shifts the source", {A::O(src.x), A::L(-10), A::L(0)}, 0, {100, 7, 9, 255}},
        {"the whole source at 0 0", {A::O(src.x)}, 3, {30, 7, 9, 255}},
        {"outside the destination", {A::O(src.x), A::L(4), A::L(0)}, 3, {1, 2, 3, 255}},
        {"outside the source", {A::O(src.x), A::L(0), A::L(0), A::L(16), A::L(0)}, 0, {1, 2, 3, 255}},
    };
    for (const Case &c : cases) {
        Image dst({A::L(4), A::L(1)});
        // The 1, 2, 3 fill marks pixels that no copy has reached.
        dst.send("clear", {A::B(1), A::B(2), A::B(3)});
        // A region that misses either buffer is no error: the answer is still 0 and nothing
        // changes.
        EXPECT_EQ(dst.send("copypixels", c.args), 0) << c.what;
        EXPECT_EQ(dst.rgba(c.dest_x, 0), c.want) << c.what;
    }

    // An opaque source at amount 1 replaces the colour and keeps the alpha; a half
    // transparent one at amount 1 weighs (256 × 128) >> 8 = 128.
    Image dst({A::L(2), A::L(1)});
    // An alpha of 0.2, or 51, differs from every source alpha, so a blend that wrote alpha would
    // show.
    dst.send("clear", {A::F(0), A::F(0), A::F(0), A::F(0.2)});
    dst.send("blendpixels", {A::O(src.x), A::F(1), A::L(0), A::L(0), A::L(5), A::L(0), A::L(1), A::L(1)});
    EXPECT_EQ(dst.rgba(0, 0), (Bytes{50, 7, 9, 51}));
    // A weight of 128 in 256 over black halves 200, 100, 50 to 100, 50, 25.
    dst.send("blendpixels", {A::O(src.x), A::F(1), A::L(1), A::L(0), A::L(12), A::L(1), A::L(1), A::L(1)});
    EXPECT_EQ(dst.rgba(1, 0), (Bytes{100, 50, 25, 51}));
    // A buffer copies from itself.
    dst.send("copypixels", {A::O(dst.x), A::L(1), A::L(0), A::L(0), A::L(0), A::L(1), A::L(1)});
    EXPECT_EQ(dst.rgba(1, 0), (Bytes{50, 7, 9, 51}));
}

TEST(SketchImage, CopiesAndBlendsChannels)
{
    Image src({A::L(2), A::L(1)});
    src.put(0, 0, {200, 0, 0, 255});
    src.put(1, 0, {40, 0, 0, 255});
    Image dst({A::L(3), A::L(1)});
    // The destination is one pixel wider than the source, and its blue of 100 shows whether that
    // last column is left alone.
    dst.send("clear", {A::F(0), A::F(0), A::B(100), A::F(1)});

    // The final 1 inverts the values on the way: 255 - 200 = 55 and 255 - 40 = 215.
    EXPECT_EQ(dst.send("copychannel", {A::O(src.x), A::S("red"), A::S("blue"), A::L(1)}), 0);
    EXPECT_EQ(dst.rgba(0, 0), (Bytes{0, 0, 55, 255}));
    EXPECT_EQ(dst.rgba(1, 0), (Bytes{0, 0, 215, 255}));
    EXPECT_EQ(dst.rgba(2, 0), (Bytes{0, 0, 100, 255}));  // beyond the source's width
    // g = 128: (128 × 200 + 128 × 0) >> 8 = 100.
    EXPECT_EQ(dst.send("blendchannel", {A::O(src.x), A::F(0.5), A::S("red"), A::S("green"), A::L(0)}), 0);
    EXPECT_EQ(dst.rgba(0, 0), (Bytes{0, 100, 55, 255}));

    EXPECT_EQ(dst.send("copychannel", {A::O(src.x), A::S("red"), A::S("cyan")}), -1);
    // A symbol where the source object belongs is refused just like an unknown channel, with the
    // pixels unchanged.
    EXPECT_EQ(dst.send("copychannel", {A::S("nothing")}), -1);
    EXPECT_EQ(dst.rgba(0, 0), (Bytes{0, 100, 55, 255}));
}

TEST(SketchImage, FlipsTransposesAndRescales)
{
    // Red is 10x + 100y, so the rows read 0, 10, 20 and 100, 110, 120, and any pixel can be traced
    // to where it began.
    Image im({A::L(3), A::L(2)});
    for (long y = 0; y < 2; ++y)
        for (long i = 0; i < 3; ++i) im.put(i, y, {static_cast<int>(10 * i + 100 * y), 0, 0, 255});
    // The first flag mirrors left to right and gives rows of 20, 10, 0 and 120, 110, 100; the
    // second, used next, swaps top and bottom.
    im.send("flip", {A::L(1), A::L(0)});
    EXPECT_EQ(im.rgba(0, 0)[0], 20);
    EXPECT_EQ(im.rgba(2, 1)[0], 100);
    im.send("flip", {A::L(0), A::L(1)});
    EXPECT_EQ(im.rgba(0, 0)[0], 120);
    // With no arguments both directions flip, which undoes the two flips above.
    im.send("flip");
    EXPECT_EQ(im.rgba(0, 0)[0], 0);

    // Pixel (x, y) moves to (y, x), so the 3 by 2 buffer becomes 2 by 3 and the 20 from (2, 0) is
    // now at (0, 2).
    im.send("swapxy");
    ASSERT_EQ(im.x->width, 2);
    ASSERT_EQ(im.x->height, 3);
    EXPECT_EQ(im.rgba(1, 0)[0], 100);
    EXPECT_EQ(im.rgba(0, 2)[0], 20);
    EXPECT_EQ(im.rgba(1, 2)[0], 120);

    bitwrap_init();
    Image flat({A::L(6), A::L(5)});
    flat.send("clear", {A::F(0.2), A::F(0.4), A::F(0.6), A::F(1)});
    // A size of 2 by 2 is asked for, but the rescale goes no lower than 4 on a side.
    EXPECT_EQ(flat.send("scale", {A::L(2), A::L(2)}), 0);
    EXPECT_EQ(flat.x->width, 4);
    EXPECT_EQ(flat.x->height, 4);
    flat.send("clear", {A::F(0.2), A::F(0.4), A::F(0.6), A::F(1)});
    // A single number sets the width and leaves the height at 4.
    EXPECT_EQ(flat.send("scale", {A::L(9)}), 0);
    EXPECT_EQ(flat.x->width, 9);
    EXPECT_EQ(flat.x->height, 4);
    // A flat colour must come through the resampling exactly, edges included; weights that did not
    // add up to a whole would darken or lighten some pixels.
    for (long y = 0; y < 4; ++y)
        for (long i = 0; i < 9; ++i) ASSERT_EQ(flat.rgba(i, y), (Bytes{51, 102, 153, 255})) << i << "," << y;
}

TEST(SketchImage, RefusesWhatItCannotMakeOrFind)
{
    Image im({A::L(2), A::L(2)});
    // This one marked pixel shows after each refusal below that the old contents are still there.
    im.put(1, 1, {9, 8, 7, 255});
    {
        ConsoleCapture cap;
        // At 4 bytes a pixel this would take 40 billion bytes. The refusal must leave the old
        // surface in use, with its size and pixels.
        atom size[2] = {A::L(100000), A::L(100000)};
        object_attr_setvalueof(im.x, gensym("size"), 2, size);
        EXPECT_EQ(cap.texts(), std::vector<std::string>{"sketch_image: could not create image"});
    }
    EXPECT_EQ(im.x->width, 2);
    EXPECT_EQ(im.x->height, 2);
    EXPECT_EQ(im.rgba(1, 1), (Bytes{9, 8, 7, 255}));

    struct Case {
        std::vector<atom> args;
        std::vector<std::string> console;
    };
    // A read without a name fails silently. A path to something that is no picture gets the same
    // message as a missing file.
    const Case cases[] = {
        {{}, {}},
        {{A::S("no-such-picture.png")}, {"sketch_image: can't find file no-such-picture.png"}},
        {{A::S("/etc/passwd")}, {"sketch_image: can't find file /etc/passwd"}},
    };
    for (const Case &c : cases) {
        ConsoleCapture cap;
        EXPECT_EQ(im.send("read", c.args), -1);
        EXPECT_EQ(cap.texts(), c.console);
        EXPECT_EQ(im.rgba(1, 1), (Bytes{9, 8, 7, 255}));
    }
    EXPECT_EQ(im.send("fromnamedmatrix", {A::S("m")}), -1);
    EXPECT_EQ(im.send("tonamedmatrix", {A::S("m")}), -1);
}

TEST(SketchImage, ReadsAFileFoundByName)
{
    // The picture and the default folder go when the test ends, so that a later test
    // of the process that looks for the picture by name does not find it here.
    const std::filesystem::path folder = std::filesystem::path(getenv("HOME")) / "pictures";
    const ruvtest::FolderKept home(folder);
    const ruvtest::DefaultFolderKept default_folder;
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::string(RUV_SOURCE_DIR) + "/app/resources/prototypes1.png",
                               folder / "prototypes1.png");
    // The picture is asked for by bare name, so its folder has to be the default one before either
    // read.
    path_setdefault(ruvtest::folder_id(folder), 0);
    // The same file is loaded once by message into a default buffer and once by name at creation;
    // both must end alike.
    for (bool at_creation : {false, true}) {
        std::unique_ptr<Image> im = at_creation
                                        ? std::make_unique<Image>(std::vector<atom>{A::S("prototypes1.png")})
                                        : std::make_unique<Image>();
        if (!at_creation) {
            EXPECT_EQ(im->send("read", {A::S("prototypes1.png")}), 0);
        }
        // The buffer takes the picture's size in place of its own 32 by 32.
        ASSERT_EQ(im->x->width, 96);
        ASSERT_EQ(im->x->height, 64);
        EXPECT_EQ(im->rgba(0, 0)[3], 0);  // the picture's transparent corner
        EXPECT_EQ(im->rgba(50, 60), (Bytes{90, 190, 90, 255}));
    }
}

TEST(SketchImage, TakesItsPixelsFromAnotherBuffer)
{
    Image src({A::L(3), A::L(2)});
    // Four different values, with a low alpha, would reveal swapped channels or colours scaled by
    // alpha.
    src.put(2, 1, {1, 2, 3, 4});
    Image copy({A::O(src.x)});
    ASSERT_EQ(copy.x->width, 3);
    ASSERT_EQ(copy.x->height, 2);
    EXPECT_EQ(copy.bytes(), src.bytes());
    // The pixels are copied to a surface of its own, so later changes to one buffer do not reach
    // the other.
    EXPECT_NE(copy.x->surface, src.x->surface);

    // Anything else leaves a blank buffer of the size asked.
    Image other({A::L(4), A::L(4)});
    atomarray *stranger = atomarray_new(0, nullptr);
    other.put(0, 0, {5, 5, 5, 5});
    // An object of another class is refused, yet the buffer is still wiped: the 5, 5, 5, 5 pixel
    // turns opaque black while the size stays 4 by 4.
    EXPECT_EQ(sketch_image_fromobject(other.x, reinterpret_cast<object *>(stranger)), -1);
    object_free(stranger);
    EXPECT_EQ(other.x->width, 4);
    EXPECT_EQ(other.rgba(0, 0), (Bytes{0, 0, 0, 255}));
}

// A named matrix of the stand-in video library, found through its find-registered
// entry point, describing itself in the engine's info record; the matrix pads each
// row by 8 bytes.
struct FakeMatrix {
    // The object header has to be the first member, because the class system treats a pointer to
    // the matrix as a pointer to an object.
    object ob;
    long locked;
    t_tzl_matrix_info info;
    // Both vectors belong to the test and are held by pointer, as object_alloc runs no C++
    // constructors.
    std::vector<unsigned char> *cells;
    std::vector<std::string> *calls;
};
// The find function gets just a name, so the matrix it returns has to be reachable from here.
FakeMatrix *g_matrix = nullptr;

void *matrix_lock(FakeMatrix *m, long on)
{
    // Calls are logged in order, which lets the test check that the description is set between
    // locking and unlocking.
    m->calls->push_back("lock " + std::to_string(on));
    const long was = m->locked;
    m->locked = on;
    // The former state travels back as a pointer, and the caller hands it in again to restore the
    // lock.
    return reinterpret_cast<void *>(was);
}
void matrix_getinfo(FakeMatrix *m, t_tzl_matrix_info *info)
{
    *info = m->info;
}
void matrix_layout(FakeMatrix *m)
{
    m->info.dimstride[0] = 4;
    // The 8 spare bytes catch code that takes rows to be packed: a matrix 2 wide has a stride of 2
    // × 4 + 8 = 16.
    m->info.dimstride[1] = m->info.dim[0] * 4 + 8;
    m->info.size = m->info.dimstride[1] * m->info.dim[1];
}
void matrix_setinfo(FakeMatrix *m, t_tzl_matrix_info *info)
{
    m->calls->push_back("setinfo " + std::string(info->type->name) + " " + std::to_string(info->planecount) +
                        " " + std::to_string(info->dim[0]) + "x" + std::to_string(info->dim[1]));
    m->info = *info;
    // The strides are worked out again after the copy, so whatever the sender put in them is
    // replaced, and the cells are sized from the result.
    matrix_layout(m);
    m->cells->assign(static_cast<size_t>(m->info.size), 0);
}
void matrix_getdata(FakeMatrix *m, unsigned char **out)
{
    *out = m->cells->data();
}
void *find_matrix(symbol *name)
{
    // Symbols are unique for each name, so comparing pointers is enough. Any other name finds
    // nothing.
    return name == gensym("m") ? g_matrix : nullptr;
}
TEST(SketchImage, ExchangesPixelsWithNamedMatrices)
{
    Image im({A::L(2), A::L(2)});
    EXPECT_EQ(im.send("tonamedmatrix", {A::S("m")}), -1);  // no video library

    method entries[TZL_ENTRY_COUNT] = {};
    // The rest of the table stays null, so the lookup is the one library entry the exchange can
    // use.
    entries[TZL_ENTRY_OBJECT_FINDREGISTERED] = ruvtest::as_method(find_matrix);
    const ruvtest::VideoLibraryEntries library(entries);
    ruvclass *c = class_new("sketchtest_matrix", nullptr, nullptr, sizeof(FakeMatrix), nullptr, 0);
    class_addmethod(c, ruvtest::as_method(matrix_lock), "lock", atomtype_cant, 0);
    class_addmethod(c, ruvtest::as_method(matrix_getinfo), "getinfo", atomtype_cant, 0);
    class_addmethod(c, ruvtest::as_method(matrix_setinfo), "setinfo", atomtype_cant, 0);
    class_addmethod(c, ruvtest::as_method(matrix_getdata), "getdata", atomtype_cant, 0);
    class_register(gensym("nobox"), c);
    std::vector<unsigned char> cells;
    std::vector<std::string> calls;
    g_matrix = static_cast<FakeMatrix *>(object_alloc(c));
    // An unusual lock state of 7 proves that the earlier value is put back, and not simply 0.
    g_matrix->locked = 7;
    g_matrix->info = t_tzl_matrix_info{};
    g_matrix->info.type = gensym("char");
    g_matrix->info.planecount = 4;
    g_matrix->info.dimcount = 2;
    g_matrix->cells = &cells;
    g_matrix->calls = &calls;

    im.put(0, 0, {10, 20, 30, 40});
    im.put(1, 1, {50, 60, 70, 80});
    EXPECT_EQ(im.send("tonamedmatrix", {A::S("m")}), 0);
    // Locking comes first, then the new shape, and the last call returns the 7 that the first one
    // reported.
    EXPECT_EQ(calls, (std::vector<std::string>{"lock 1", "setinfo char 4 2x2", "lock 7"}));
    ASSERT_EQ(cells.size(), 32u);
    // The matrix keeps alpha first, then red, green and blue, so 10, 20, 30, 40 arrives as 40, 10,
    // 20, 30.
    EXPECT_EQ((std::vector<int>(cells.begin(), cells.begin() + 4)), (std::vector<int>{40, 10, 20, 30}));
    // Row 1 starts at byte 16 and its second pixel 4 further on, at 20; with packed rows it would
    // be at 12.
    EXPECT_EQ((std::vector<int>(cells.begin() + 20, cells.begin() + 24)), (std::vector<int>{80, 50, 60, 70}));
    EXPECT_EQ((std::vector<int>(cells.begin() + 4, cells.begin() + 8)), (std::vector<int>{255, 0, 0, 0}));

    // Back from a matrix of 3 by 1: the buffer takes its size.
    g_matrix->info.dim[0] = 3;
    g_matrix->info.dim[1] = 1;
    // The size was changed by hand, so the strides must follow: 3 × 4 + 8 = 20 bytes, which fits
    // in the 32 already there.
    matrix_layout(g_matrix);
    const unsigned char row[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    std::copy(row, row + 12, cells.begin());
    EXPECT_EQ(im.send("fromnamedmatrix", {A::S("m")}), 0);
    ASSERT_EQ(im.x->width, 3);
    ASSERT_EQ(im.x->height, 1);
    // The first byte, 1, is the alpha and comes last here.
    EXPECT_EQ(im.rgba(0, 0), (Bytes{2, 3, 4, 1}));
    EXPECT_EQ(im.rgba(2, 0), (Bytes{10, 11, 12, 9}));

    // Only char matrices of 4 planes, and only registered ones.
    EXPECT_EQ(im.send("fromnamedmatrix", {A::S("elsewhere")}), -1);
    // Plane count and type are spoiled one at a time, so each check is tested alone.
    g_matrix->info.planecount = 3;
    EXPECT_EQ(im.send("fromnamedmatrix", {A::S("m")}), -1);
    g_matrix->info.planecount = 4;
    g_matrix->info.type = gensym("long");
    EXPECT_EQ(im.send("fromnamedmatrix", {A::S("m")}), -1);
    // The refusals leave the buffer at its size and the lock at its former state.
    EXPECT_EQ(im.x->width, 3);
    EXPECT_EQ(g_matrix->locked, 7);
    // The matrix is freed while the vectors it points to still exist, and the global is cleared so
    // that no lookup returns a dead object.
    object_free(g_matrix);
    g_matrix = nullptr;
}

}  // namespace
