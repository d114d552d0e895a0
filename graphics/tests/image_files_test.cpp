// Image surfaces and files in the private HOME: reading by name and folder (collective
// files through a temporary copy that never stays behind), the shared surfaces of
// files, PNG files with their pixel density read back chunk by chunk, JPEG files,
// bundle resources, the outside picture service and video library through fakes, and
// the table of readable types. Each test leaves no file and no fake behind.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "console_capture.h"
#include "graphics/jgraphics/image_surface_internal.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "image_bytes.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/collective.h"
#include "ruv/jgraphics.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "test_files.h"
#include "video_library_fake.h"

namespace fs = std::filesystem;
using namespace imagetest;

namespace {

// The string is built from the iterator pair, so zero bytes inside a picture survive. Some callers
// name folders that do not exist yet, such as "other" or "Resources", and rely on the write to
// create them.
void write_bytes(const fs::path &p, const Bytes &b)
{
    ruvtest::write_file(p, std::string(b.begin(), b.end()));
}

// Each char is converted to the element type of Bytes, so a byte such as 0xff compares equal to
// 0xff and not to a negative char.
Bytes read_bytes(const fs::path &p)
{
    const std::string s = ruvtest::read_file(p);
    return Bytes(s.begin(), s.end());
}

// Gives each test a folder of its own under HOME, along with the short id that the surface
// functions take in place of a path. What a test writes belongs in this folder, because that is
// what is removed afterwards.
class ImageFiles : public testing::Test {
protected:
    void SetUp() override
    {
        // HOME has to be set before the test starts, as the path is built straight from it.
        folder_ = fs::path(getenv("HOME")) / "images";
        fs::create_directories(folder_);
        id_ = ruvtest::folder_id(folder_);
    }
    // Runs even when an ASSERT ends a test early, so the tests need no clean-up of their own for
    // files.
    void TearDown() override
    {
        std::error_code ec;
        // The overload with an error code reports a failed removal there instead of throwing out
        // of the teardown. The removal is recursive, which also covers the pipe and the nested
        // folders that some tests make.
        fs::remove_all(folder_, ec);
    }

    // The files of the folder that temporary copies of the collective's files go to.
    static std::set<std::string> files_in(short folder)
    {
        char full[MAX_PATH_CHARS];
        std::set<std::string> names;
        // An empty file name yields the path of the folder itself. A folder id that cannot be
        // resolved gives an empty set.
        if (path_topathname(folder, "", full) != 0) return names;
        char native[MAX_PATH_CHARS];
        path_nameconform(full, native, PATH_STYLE_SLASH, PATH_TYPE_BOOT);
        std::error_code ec;
        // If the folder cannot be opened, the iterator starts out equal to the end and the set
        // stays empty.
        for (const auto &e : fs::directory_iterator(native, ec)) names.insert(e.path().filename().string());
        return names;
    }

    // The folder as a path, for writing and checking files directly; id_ is the same folder as the
    // functions under test see it.
    fs::path folder_;
    short id_ = 0;
};

TEST_F(ImageFiles, ReadsFilesAsArgbByNameAndFolder)
{
    juce::Image grey(juce::Image::RGB, 16, 8, false);
    // A single flat grey keeps the JPEG loss small, so one pixel can stand for the whole image.
    grey.clear(grey.getBounds(), juce::Colour(0xff404040));
    write_bytes(folder_ / "grey.jpg", jpeg_of(grey));
    write_bytes(folder_ / "halves.png", png_of(two_halves(8, 4)));
    ruvtest::write_file(folder_ / "words.png", "not a picture at all");

    // A JPEG from disk is ARGB32; its bytes from memory stay RGB24.
    t_jsurface *jpeg = jgraphics_image_surface_create_from_file("grey.jpg", id_);
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->image.getFormat(), juce::Image::ARGB);
    EXPECT_EQ(jgraphics_image_surface_get_width(jpeg), 16);
    jrgba c{};
    jgraphics_image_surface_get_pixel(jpeg, 4, 4, &c);
    // The codec is lossy, hence the tolerance: 0x40 is 64, so red may lie between 61 and 67 out of
    // 255.
    EXPECT_NEAR(c.red, 0x40 / 255.0, 3 / 255.0);
    EXPECT_EQ(c.alpha, 1.0);
    jgraphics_surface_destroy(jpeg);

    t_jsurface *png = jgraphics_image_surface_create_from_file("halves.png", id_);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_height(png), 4);
    jgraphics_surface_destroy(png);

    // The extension promises a PNG but the content is text, so the content has to decide.
    EXPECT_EQ(jgraphics_image_surface_create_from_file("words.png", id_), nullptr);
    // A pipe is never read whole (it might never end).
    ASSERT_EQ(mkfifo((folder_ / "pipe.png").c_str(), 0600), 0);
    // Nothing writes to this pipe, so an ordinary blocking open for reading would hang the test
    // rather than fail it.
    EXPECT_EQ(jgraphics_image_surface_create_from_file("pipe.png", id_), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_from_file("missing.png", id_), nullptr);
    // The file exists, but only in the test's folder; with folder id 0 the bare name must not find
    // it.
    EXPECT_EQ(jgraphics_image_surface_create_from_file("halves.png", 0), nullptr);
    // 3000 characters is far beyond the 255 bytes that common file systems allow for one name, so
    // the call has to fail cleanly on length.
    EXPECT_EQ(jgraphics_image_surface_create_from_file(std::string(3000, 'a').c_str(), id_), nullptr);
}

// Builds a collective with one real picture and one text posing as a picture, then reads both
// through the collective's volume id. After each read the temporary folder must list exactly the
// names it held before.
TEST_F(ImageFiles, CollectiveFilesGoThroughATemporaryCopyThatIsDeleted)
{
    const Bytes png = png_of(two_halves(6, 2));
    xpcwriter *w = xpcoll_beginwrite("pictures.rvf", id_);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(xpcoll_addbytes(w, "inside.png", RUV_FOURCC('P', 'N', 'G', ' '), png.data(), png.size(), 0), 0);
    const std::string words = "no picture here";
    ASSERT_EQ(xpcoll_addbytes(w, "words.png", RUV_FOURCC('P', 'N', 'G', ' '), words.data(), words.size(), 0),
              0);
    ASSERT_EQ(xpcoll_endwrite(w), 0);
    xpcoll *collective = xpcoll_open("pictures.rvf", id_);
    ASSERT_NE(collective, nullptr);
    // This id takes the place of a folder id in the reads below and is used only while the
    // collective is open.
    const short vol = xpcoll_getvol(collective);
    ASSERT_GT(vol, 0);

    // Files of a collective are opened through it, as the start-up arranges.
    static const path_volumehandler collectives = {xpcoll_opensysfile, xpcoll_copytotempfile};
    // The handler applies to the whole process, so it is taken out again at the end. The struct is
    // static, which keeps its address valid for as long as it is installed.
    path_setvolumehandler(&collectives);
    short temporary = 0;
    char copy[MAX_PATH_CHARS];
    // A trial copy, made only to learn which folder temporary copies go to. It is deleted before
    // the listing is taken, so that the baseline does not include it.
    ASSERT_EQ(path_copytotempfile(vol, "inside.png", &temporary, copy), 0);
    path_deletefile(copy, temporary);
    const std::set<std::string> before = files_in(temporary);

    t_jsurface *s = jgraphics_image_surface_create_from_file("inside.png", vol);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(s), 6);
    EXPECT_EQ(s->image.getFormat(), juce::Image::ARGB);
    jgraphics_surface_destroy(s);
    // Comparing the sets of names, not just their sizes, also catches one file being swapped for
    // another.
    EXPECT_EQ(files_in(temporary), before);

    // A copy that holds no picture is deleted all the same.
    EXPECT_EQ(jgraphics_image_surface_create_from_file("words.png", vol), nullptr);
    EXPECT_EQ(files_in(temporary), before);

    {
        // The capture lasts for this block only, so just the messages of the failing read are
        // collected.
        ConsoleCapture cap;
        EXPECT_EQ(jgraphics_image_surface_create_from_file("absent.png", vol), nullptr);
        const std::vector<std::string> errors = cap.texts(1);
        ASSERT_FALSE(errors.empty());
        // Only the last message is compared; the layers below may report errors of their own
        // first.
        EXPECT_EQ(errors.back(), "jgraphics_image_surface_create_from_file: unable to write temp file");
    }
    EXPECT_EQ(files_in(temporary), before);
    // Taken out before the collective is closed, so no path is routed to a closed collective, here
    // or in later tests.
    path_setvolumehandler(nullptr);
    xpcoll_close(collective);
}

TEST_F(ImageFiles, FilesAreSharedByWholeNameAndFolder)
{
    write_bytes(folder_ / "shared.png", png_of(two_halves(4, 4)));
    t_jsurface *a = jgraphics_image_surface_create_referenced("shared.png", id_);
    t_jsurface *b = jgraphics_image_surface_create_referenced("shared.png", id_);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    // Each call adds a reference, so each result needs its own destroy: the count goes from 2 to 1
    // to 0, and only then does the entry leave the table.
    EXPECT_EQ(a->refcount, 2);
    jgraphics_surface_destroy(b);
    jgraphics_surface_destroy(a);
    // Gone from the table: the next call reads the file again.
    write_bytes(folder_ / "shared.png", png_of(two_halves(10, 4)));
    t_jsurface *c = jgraphics_image_surface_create_referenced("shared.png", id_);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(c), 10);
    EXPECT_EQ(c->refcount, 1);

    // The same name in another folder is another file.
    write_bytes(folder_ / "other" / "shared.png", png_of(two_halves(8, 8)));
    t_jsurface *other =
        jgraphics_image_surface_create_referenced("shared.png", ruvtest::folder_id(folder_ / "other"));
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, c);
    EXPECT_EQ(jgraphics_image_surface_get_width(other), 8);
    jgraphics_surface_destroy(other);

    EXPECT_EQ(jgraphics_image_surface_create_referenced("missing.png", id_), nullptr);
    jgraphics_surface_destroy(c);
}

TEST_F(ImageFiles, PngFilesCarryThePixelDensityAfterTheHeader)
{
    // The two calls encode the same picture, one for the pointer and one for the size. Both
    // temporaries live until the whole statement ends, so the bytes stay valid during the read.
    t_jsurface *s = jgraphics_image_surface_create_from_filedata(
        png_of(two_halves(8, 4)).data(), (unsigned long)png_of(two_halves(8, 4)).size());
    ASSERT_NE(s, nullptr);
    struct Case {
        // The density is stored per metre: 72 / 0.0254 is 2834.6, rounded to 2835, and 300 /
        // 0.0254 is 11811.02, rounded to 11811. Zero and negative values of dpi write no density
        // at all.
        long dpi;
        bool density;
        uint32_t per_metre;
    };
    for (const Case &k :
         {Case{72, true, 2835}, Case{300, true, 11811}, Case{0, false, 0}, Case{-5, false, 0}}) {
        SCOPED_TRACE(k.dpi);
        // Every case writes the same file name, so a density left over from the case before would
        // show up in the cases without one.
        ASSERT_EQ(jgraphics_image_surface_writepng(s, "dense.png", id_, k.dpi), 0);
        const std::vector<Chunk> chunks = png_chunks(read_bytes(folder_ / "dense.png"));
        // Header, image data and end are the least a PNG can have. Stopping here also keeps the
        // index 1 below within range.
        ASSERT_GE(chunks.size(), 3u);
        EXPECT_EQ(chunks[0].type, "IHDR");
        for (const Chunk &c : chunks) EXPECT_TRUE(c.crc_ok) << c.type;
        EXPECT_EQ(chunks.back().type, "IEND");
        if (k.density) {
            ASSERT_EQ(chunks[1].type, "pHYs");
            // Nine bytes: horizontal density, vertical density, four bytes each, and one byte for
            // the unit.
            ASSERT_EQ(chunks[1].data.size(), 9u);
            EXPECT_EQ(get32(chunks[1].data, 0), k.per_metre);
            EXPECT_EQ(get32(chunks[1].data, 4), k.per_metre);
            EXPECT_EQ(chunks[1].data[8], 1);  // metre
        }
        // With a density, the chunk may stand only at index 1, directly after the header; without
        // one it may stand nowhere.
        for (size_t i = 0; i < chunks.size(); ++i) {
            if (!k.density || i != 1) {
                EXPECT_NE(chunks[i].type, "pHYs");
            }
        }
        // Reading the file back shows that the inserted chunk leaves the picture decodable.
        t_jsurface *back = jgraphics_image_surface_create_from_file("dense.png", id_);
        ASSERT_NE(back, nullptr);
        jrgba c{};
        jgraphics_image_surface_get_pixel(back, 1, 1, &c);
        EXPECT_NEAR(c.red, 1.0, 1 / 255.0);
        jgraphics_surface_destroy(back);
    }
    jgraphics_surface_destroy(s);
}

TEST_F(ImageFiles, WritesReplaceFilesWholeOrNotAtAll)
{
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 8, 8);
    const jrgba half_green{0, 1, 0, 0.5};
    for (long y = 0; y < 8; ++y)
        for (long x = 0; x < 8; ++x) jgraphics_image_surface_set_pixel(s, x, y, &half_green);

    // JPEG drops alpha: the file is opaque.
    ruvtest::write_file(folder_ / "out.jpg", "an older file");
    // The target already holds text, so this also covers replacing an existing file.
    ASSERT_EQ(jgraphics_image_surface_writejpeg(s, "out.jpg", id_), 0);
    const Bytes jpeg = read_bytes(folder_ / "out.jpg");
    ASSERT_GT(jpeg.size(), 2u);
    // 0xff 0xd8 is the marker that starts every JPEG stream.
    EXPECT_EQ(jpeg[0], 0xff);
    EXPECT_EQ(jpeg[1], 0xd8);
    t_jsurface *back = jgraphics_image_surface_create_from_filedata(jpeg.data(), (unsigned long)jpeg.size());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->image.getFormat(), juce::Image::RGB);
    jgraphics_surface_destroy(back);

    EXPECT_EQ(jgraphics_image_surface_writepng(nullptr, "none.png", id_, 0), -1);
    EXPECT_EQ(jgraphics_image_surface_writejpeg(nullptr, "none.jpg", id_), -1);
    EXPECT_EQ(jgraphics_image_surface_writepng(s, "none.png", 12345, 0), -1);
    // A target that cannot be replaced stays as it was, and no private file is left.
    ruvtest::write_file(folder_ / "taken.png" / "inside", "kept");
    const auto entries = [this] {
        std::set<std::string> names;
        for (const auto &e : fs::directory_iterator(folder_)) names.insert(e.path().filename().string());
        return names;
    };
    // Listed after the folder is set up, so any extra name later can only come from the failed
    // write.
    const std::set<std::string> before = entries();
    EXPECT_EQ(jgraphics_image_surface_writepng(s, "taken.png", id_, 72), -1);
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(ruvtest::read_file(folder_ / "taken.png" / "inside"), "kept");
    jgraphics_surface_destroy(s);
}

TEST_F(ImageFiles, JpegFilesAtTheHighestQualityMemoryAtTheDefault)
{
    juce::Image noise(juce::Image::RGB, 32, 32, false);
    // The fixed seed gives the same noise on every run. Noise compresses badly, so the quality
    // setting has a clear effect on the bytes, which a flat image would hardly show. Setting the
    // top byte makes each colour opaque.
    juce::Random random(7);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) noise.setPixelAt(x, y, juce::Colour(random.nextInt() | 0xff000000));
    t_jsurface *s = jgraphics_image_surface_create_from_juce_image(noise);
    ASSERT_EQ(jgraphics_image_surface_writejpeg(s, "noise.jpg", id_), 0);
    void *data = nullptr;
    long size = 0;
    jgraphics_write_image_surface_to_filedata(s, JGRAPHICS_FILEDATA_JPEG, &data, &size);
    // The same bytes as the toolkit's writer at quality 1 and at its default.
    juce::MemoryOutputStream best, usual;
    juce::JPEGImageFormat writer;
    // The default has to be written first, since setQuality changes the writer for everything that
    // follows.
    writer.writeImageToStream(noise, usual);
    writer.setQuality(1.0f);
    writer.writeImageToStream(noise, best);
    EXPECT_EQ(read_bytes(folder_ / "noise.jpg"), bytes_of(best.getMemoryBlock()));
    EXPECT_EQ(Bytes(static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + size),
              bytes_of(usual.getMemoryBlock()));
    // Proves that the two settings really differ; otherwise the comparisons above could not tell
    // them apart.
    EXPECT_GT(best.getDataSize(), usual.getDataSize());
    // The encoded bytes belong to the caller, who frees them with sysmem_freeptr.
    sysmem_freeptr(data);
    jgraphics_surface_destroy(s);
}

TEST_F(ImageFiles, BundleResourcesArePngThenJpeg)
{
    const fs::path bundle = folder_ / "pictures.rvq";
    // The two resources named "both" differ in width, 4 for the PNG and 9 for the JPEG, so the
    // width shows which was chosen.
    write_bytes(bundle / "Resources" / "both.png", png_of(two_halves(4, 2)));
    write_bytes(bundle / "Resources" / "both.jpg",
                jpeg_of(two_halves(9, 9).convertedToFormat(juce::Image::RGB)));
    write_bytes(bundle / "Resources" / "photo.jpg",
                jpeg_of(two_halves(5, 3).convertedToFormat(juce::Image::RGB)));
    // Seen from Resources, "../../outside" with the PNG extension is exactly this file. It is a
    // readable picture, so the null result below means that leaving the bundle is refused, not
    // that nothing was found.
    write_bytes(folder_ / "outside.png", png_of(two_halves(2, 2)));

    t_jsurface *both = jgraphics_image_surface_create_from_resource(bundle.c_str(), "both");
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(both), 4);
    t_jsurface *photo = jgraphics_image_surface_create_from_resource(bundle.c_str(), "photo");
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(photo), 5);
    jgraphics_surface_destroy(both);
    jgraphics_surface_destroy(photo);
    EXPECT_EQ(jgraphics_image_surface_create_from_resource(bundle.c_str(), "missing"), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_from_resource(bundle.c_str(), "../../outside"), nullptr);
    EXPECT_EQ(jgraphics_image_surface_create_from_resource(nullptr, "both"), nullptr);

    // Without a type that matches, the resource is looked up by its name alone.
    void *data = reinterpret_cast<void *>(1);
    unsigned long size = 7;
    atom types[1];
    atom_setsym(types, gensym("gif"));
    // The return value is 0 here and in the two failing calls below, so only the outputs tell
    // whether a resource was found.
    EXPECT_EQ(jgraphics_get_resource_data(bundle.c_str(), "both.png", 1, types, &data, &size), 0);
    ASSERT_NE(data, reinterpret_cast<void *>(1));
    EXPECT_EQ(size, read_bytes(bundle / "Resources" / "both.png").size());
    sysmem_freeptr(data);
    // The marker is set again after the free, so the failing calls start from known values and no
    // freed pointer remains.
    data = reinterpret_cast<void *>(1);
    size = 7;
    EXPECT_EQ(jgraphics_get_resource_data(nullptr, "both", 1, types, &data, &size), 0);
    EXPECT_EQ(jgraphics_get_resource_data(bundle.c_str(), "nothing", 1, types, &data, &size), 0);
    EXPECT_EQ(data, reinterpret_cast<void *>(1));
    EXPECT_EQ(size, 7u);
}

// ---- the outside picture service and video library, through fakes ----------------

long g_installed = 0;
// Count and last name of the calls to the reader, so a test can show that it was not called as
// well as what it was handed.
int g_picture_calls = 0;
std::string g_picture_name;

long fake_installed(long)
{
    return g_installed;
}

// Never opens the file: the 3 × 3 surface is recognisable by its size, and the caller destroys it.
t_jsurface *fake_picture_reader(const char *name, short)
{
    ++g_picture_calls;
    g_picture_name = name;
    return jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 3, 3);
}

TEST_F(ImageFiles, PictureServiceIsAskedOnlyWhenInstalled)
{
    symbol *installed = gensym("picturekeep_qt_installed");
    symbol *reader = gensym("picturekeep_image_surface_create_from_qtfile");
    ruvtest::write_file(folder_ / "movie.mov", "not an image the toolkit reads");

    // Neither symbol is bound to a function yet, so there is no service to ask.
    EXPECT_EQ(jgraphics_image_surface_create_from_qtfile("movie.mov", id_), nullptr);
    fileformat_add(".ruvimg", RUV_FOURCC('R', 'V', 'I', 'M'), FILEFORMAT_FLAG_IMAGE, "test images", "image");
    EXPECT_NE(jgraphics_image_file_supported("a.ruvimg", nullptr), 0);
    EXPECT_EQ(jgraphics_image_file_supported("a.mov", nullptr), 0);

    // The service is found through the things of two symbols; storing the fakes there is all it
    // takes to put them in place.
    installed->thing = reinterpret_cast<void *>(fake_installed);
    reader->thing = reinterpret_cast<void *>(fake_picture_reader);
    g_installed = 0;
    EXPECT_EQ(jgraphics_image_surface_create_from_qtfile("movie.mov", id_), nullptr);
    EXPECT_EQ(g_picture_calls, 0);
    // The movie type already counts as readable although the service answers 0: what matters here
    // is that the functions are bound, while reading the file also needs a non-zero answer.
    EXPECT_EQ(jgraphics_image_file_supported("a.mov", nullptr), 1);

    // A file the toolkit cannot read reaches the service.
    g_installed = 1;
    t_jsurface *s = jgraphics_image_surface_create_from_file("movie.mov", id_);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(s), 3);
    EXPECT_EQ(g_picture_calls, 1);
    // The service receives the name as the caller gave it, not a full path.
    EXPECT_EQ(g_picture_name, "movie.mov");
    jgraphics_surface_destroy(s);

    // Symbols outlive the test, so the fakes are unbound to keep later tests from reaching them.
    installed->thing = nullptr;
    reader->thing = nullptr;
}

// A stand-in for the video library: the engine bound to "tazzle" with its twelve entry
// points, a movie box class "tzl.movie" holding a library object, and the library
// object answering "frameasjsurface" with a surface as the pointer of a symbol atom.
struct FakeLibrary {
    // The object header comes first, so a pointer to the struct also serves as a pointer to the
    // object.
    object ob;
    // Written by name through the attribute declared at this offset; the log of calls shows the
    // value it had when the frame was asked for.
    char forceloadwithengine;
};
struct FakeMovie {
    object ob;
    FakeLibrary *library;
};

ruvclass *g_library_class = nullptr;
std::vector<std::string> g_movie_calls;
// Starts as a non-null marker, so a null found later must be the result of the nested read.
t_jsurface *g_nested = reinterpret_cast<t_jsurface *>(1);

// Answers with a new 7 × 5 surface, which the receiver has to destroy, and logs the path, the
// number of atoms and the force flag as they were at the time of the call.
long library_frame(FakeLibrary *x, symbol *, long ac, atom *av, atom *rv)
{
    g_movie_calls.push_back(std::string("frame ") + atom_getsym(av)->name + " " + std::to_string(ac) +
                            " force " + std::to_string(x->forceloadwithengine));
    // A reader of frames that reads a movie itself gets nothing.
    g_nested = jgraphics_image_surface_create_from_tzl_movie(atom_getsym(av)->name);
    atom_setsym(rv,
                reinterpret_cast<symbol *>(jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 7, 5)));
    return 0;
}

void library_dispose(FakeLibrary *)
{
    g_movie_calls.push_back("dispose");
}

// The fake answers only while a test holds it on: its classes stay registered for the
// rest of the process, and a movie class that kept answering would read every later
// test's file that no reader of images takes as a movie.
bool g_video_library_on = false;

// Refusing to make the box is what switches the fake off, since the registered class itself
// remains.
void *movie_new(symbol *, long, atom *)
{
    if (!g_video_library_on) return nullptr;
    auto *m = static_cast<FakeMovie *>(object_alloc(class_findbyname(gensym("box"), gensym("tzl.movie"))));
    m->library = static_cast<FakeLibrary *>(object_alloc(g_library_class));
    return m;
}

// The movie owns its library object, made in movie_new, so freeing the box frees both.
void movie_free(FakeMovie *m)
{
    g_movie_calls.push_back("free");
    object_free(m->library);
}

void *library_object_of(FakeMovie *m)
{
    return m->library;
}

void install_fake_video_library()
{
    // Classes are registered for the whole process, so later fakes reuse them and must not
    // register them twice.
    static bool installed = false;
    if (installed) return;
    installed = true;
    g_library_class = class_new("imagetest_tzl_library", nullptr, nullptr, sizeof(FakeLibrary), nullptr, 0);
    class_addmethod(g_library_class, reinterpret_cast<method>(library_frame), "frameasjsurface",
                    atomtype_gimmeback, 0);
    class_addmethod(g_library_class, reinterpret_cast<method>(library_dispose), "dispose", atomtype_cant, 0);
    // Lets the code under test set the flag by attribute name, without knowing the struct.
    class_addattr(g_library_class, attr_offset_new("forceloadwithengine", gensym("char"), 0, nullptr, nullptr,
                                                   offsetof(FakeLibrary, forceloadwithengine)));
    class_register(gensym("nobox"), g_library_class);

    ruvclass *movie =
        class_new("tzl.movie", reinterpret_cast<method>(movie_new), reinterpret_cast<method>(movie_free),
                  sizeof(FakeMovie), nullptr, atomtype_gimme, 0);
    // Registered in the "box" name space because movie_new looks the class up there.
    class_register(gensym("box"), movie);
}

// The video library's entry points: only the one to the library object inside a box.
const method (&library_entries())[TZL_ENTRY_COUNT]
{
    // Static storage, so the returned reference stays valid, and the entries that are not filled
    // in are null.
    static method entries[TZL_ENTRY_COUNT] = {};
    entries[TZL_ENTRY_OBEX_TZLOB_GET] =
        reinterpret_cast<method>(reinterpret_cast<void (*)(void *)>(library_object_of));
    return entries;
}

// Keeps the fake in place for one scope. The entries are set up before the constructor's body
// registers the classes and turns the answers on; on the way out the answers stop first, then the
// entries are destroyed.
struct FakeVideoLibrary {
    FakeVideoLibrary() : entries(library_entries())
    {
        install_fake_video_library();
        g_video_library_on = true;
    }
    ~FakeVideoLibrary() { g_video_library_on = false; }
    const ruvtest::VideoLibraryEntries entries;
    // Not copyable: destroying a copy would turn the fake off while the first one is still in use.
    FakeVideoLibrary(const FakeVideoLibrary &) = delete;
    FakeVideoLibrary &operator=(const FakeVideoLibrary &) = delete;
};

TEST_F(ImageFiles, VideoLibraryReadsTheFirstFrameThroughItsMovieObject)
{
    ruvtest::write_file(folder_ / "clip.mov", "frames");
    const std::string clip = (folder_ / "clip.mov").string();
    EXPECT_EQ(jgraphics_image_surface_create_from_tzl_movie(nullptr), nullptr);

    FakeVideoLibrary library;
    g_movie_calls.clear();
    t_jsurface *frame = jgraphics_image_surface_create_from_tzl_movie(clip.c_str());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(frame), 7);
    EXPECT_EQ(g_nested, nullptr);
    // The whole exchange in order: one request with the full path, four atoms and the flag already
    // set to 1, then dispose on the library object, and only then the free of the box.
    EXPECT_EQ(g_movie_calls, (std::vector<std::string>{"frame " + clip + " 4 force 1", "dispose", "free"}));
    jgraphics_surface_destroy(frame);

    // A file no reader of images takes is read as a movie, by its full path.
    g_movie_calls.clear();
    // The text in the file is no picture and no picture service is bound, so the read falls
    // through to the movie. The height of 5 identifies the fake's surface.
    t_jsurface *from_file = jgraphics_image_surface_create_from_file("clip.mov", id_);
    ASSERT_NE(from_file, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_height(from_file), 5);
    // Calling front() on an empty vector is undefined, so an empty log has to stop the test here.
    ASSERT_FALSE(g_movie_calls.empty());
    EXPECT_EQ(g_movie_calls.front(), "frame " + clip + " 4 force 1");
    jgraphics_surface_destroy(from_file);
}

TEST(ImageFileTypes, TheFixedTableOfReadableTypes)
{
    short count = 0;
    long *types = nullptr;
    // Starts at 1 so that the 0 expected below must have been written by the call: nothing was
    // allocated for the caller to free.
    char alloc = 1;
    jgraphics_getfiletypes(nullptr, &count, &types, &alloc);
    // Fatal on a mismatch, because the checks below index the table up to 33, the last of 34
    // entries.
    ASSERT_EQ(count, 34);
    EXPECT_EQ(alloc, 0);
    // Samples from the start, middle and end pin the order of the table as well as its content.
    EXPECT_EQ(types[0], RUV_FOURCC('M', 'o', 'o', 'V'));
    EXPECT_EQ(types[8], RUV_FOURCC('G', 'I', 'F', 'f'));
    EXPECT_EQ(types[17], RUV_FOURCC('J', 'P', 'E', 'G'));
    EXPECT_EQ(types[24], RUV_FOURCC('P', 'N', 'G', ' '));
    EXPECT_EQ(types[30], RUV_FOURCC('F', 'L', 'I', ' '));
    EXPECT_EQ(types[33], RUV_FOURCC('s', 'v', 'g', ' '));
}

}  // namespace
