// The drop area: what it sends and keeps for drops from the file manager and the
// file browser, "set", "clear", backspace and "bang" in an ordinary patcher and in a
// host device document (a stand-in device object), the wait for a device that is not
// ready, and its painting.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/jdrag.h"
#include "ruv/object.h"
#include "ruv/qelem.h"
#include "ruv/sysmem.h"
#include "vellboxes_support.h"

namespace {

using namespace velltest;
using Texts = std::vector<std::string>;
namespace fs = std::filesystem;

// Fixture that gives each test a scratch folder holding a subfolder, a text file and a file with
// an unregistered extension, plus two helpers that call the box's methods directly.
class VellDrop : public VellBoxes {
protected:
    void SetUp() override
    {
        VellBoxes::SetUp();
        const char *home = std::getenv("RUV_TEST_HOME");
        // The process id and the test name keep folders apart when several test processes run at
        // once, so one test's cleanup cannot remove another's files.
        folder = fs::path(home ? home : fs::temp_directory_path().string()) /
                 ("velldrop-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // This creates the parent folder too, so it has to come before the two files are written.
        // The subfolder later serves as a drop that is not a file.
        fs::create_directories(folder / "sub");
        text = (folder / "notes.txt").string();
        std::ofstream(text) << "some notes\n";
        odd = (folder / "data.velltestodd").string();
        std::ofstream(odd) << "x";
    }
    void TearDown() override
    {
        VellBoxes::TearDown();
        // With an error code argument remove_all reports failure there instead of throwing, so a
        // leftover folder does not fail a test in teardown.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    object *drop(const std::string &extra = "") { return make("vell.drop", "10 10 140 60", extra); }
    // Hands the paths to the box as an array of symbol atoms, the way a file manager drop arrives,
    // and returns the method's own result. If the box has no such method the test is marked failed
    // and 0 comes back, so the null pointer is not called.
    long dropfiles(object *box, const std::vector<std::string> &paths)
    {
        std::vector<atom> names(paths.size());
        for (size_t i = 0; i < paths.size(); ++i) atom_setsym(&names[i], S(paths[i].c_str()));
        pt where{20, 20};
        using fn_t = long (*)(object *, object *, pt *, long, atom *);
        // The lookup gives an untyped method, and the cast must match the real parameter list
        // exactly because the compiler cannot check it.
        auto fn = reinterpret_cast<fn_t>(zgetfn(box, S("dropfiles")));
        EXPECT_NE(fn, nullptr);
        return fn ? fn(box, reinterpret_cast<object *>(view()), &where, static_cast<long>(names.size()), names.data())
                  : 0;
    }
    std::string value(object *box)
    {
        long ac = 0;
        atom *av = nullptr;
        object_method(box, S("getvalueof"), &ac, &av);
        std::string s = ac > 0 && av && atom_getsym(av) ? atom_getsym(av)->name : "<none>";
        // The returned array belongs to the caller. It is freed only after the name has been
        // copied into the string.
        sysmem_freeptr(av);
        return s;
    }
    fs::path folder;
    std::string text, odd;
};

TEST_F(VellDrop, AFileDroppedInAnOrdinaryPatcherIsSentButNotKept)
{
    object *box = drop();
    ASSERT_NE(box, nullptr);
    record(box);
    EXPECT_EQ(dropfiles(box, {text}), 1);
    // The type code leaves outlet 1 before the path leaves outlet 0, and the comparison depends on
    // that order.
    EXPECT_EQ(heard(), (Texts{"o1 TEXT", "o0 " + text}));
    EXPECT_EQ(value(box), "");
    // A folder, a missing file and a path too long for the path buffers send nothing.
    EXPECT_EQ(dropfiles(box, {(folder / "sub").string(), (folder / "missing.txt").string(),
                              "/" + std::string(3000, 'a')}),
              1);
    EXPECT_EQ(heard(), Texts{});
}

TEST_F(VellDrop, SetMakesAnExistingFileTheValue)
{
    object *box = drop();
    ASSERT_NE(box, nullptr);
    record(box);
    // A path that does not exist is refused silently: no output, and the value stays as it was.
    send(box, "set " + (folder / "missing.txt").string());
    EXPECT_EQ(heard(), Texts{});
    EXPECT_EQ(value(box), "");
    send(box, "set " + odd);
    // A file without a known type is sent with the unknown code.
    EXPECT_EQ(heard(), (Texts{"o1 ????", "o0 " + odd}));
    send(box, "set " + text);
    EXPECT_EQ(heard(), (Texts{"o1 TEXT", "o0 " + text}));
    EXPECT_EQ(value(box), text);
    // The bang repeats the type and path of the stored file.
    send(box, "bang");
    EXPECT_EQ(heard(), (Texts{"o1 TEXT", "o0 " + text}));
}

TEST_F(VellDrop, BackspaceAndClearEmptyIt)
{
    object *box = drop();
    ASSERT_NE(box, nullptr);
    record(box);
    send(box, "bang");
    // An empty box sends the word "none", but its stored value is empty text, as the check after
    // the backspace shows.
    EXPECT_EQ(heard(), (Texts{"o1 ????", "o0 none"}));
    send(box, "set " + text);
    // Reading the log also empties it, so the next comparison sees only what the key press sends.
    heard();
    EXPECT_EQ(key(box, VELL_KEY_BACKSPACE), 1);
    EXPECT_EQ(heard(), (Texts{"o1 ????", "o0 none"}));
    EXPECT_EQ(value(box), "");
    send(box, "set " + text);
    heard();
    send(box, "clear");
    EXPECT_EQ(heard(), (Texts{"o1 ????", "o0 none"}));
    // Only backspace is taken as the clearing key here; 0 means the box did not handle the delete
    // key.
    EXPECT_EQ(key(box, VELL_KEY_DELETE), 0);
}

TEST_F(VellDrop, AFileFromTheBrowserBecomesTheValue)
{
    object *box = drop();
    ASSERT_NE(box, nullptr);
    record(box);
    atom name;
    atom_setsym(&name, S(text.c_str()));
    jdrag *drag = jdrag_filedrag(1, &name, nullptr);
    ASSERT_NE(drag, nullptr);
    using accepts_fn = long (*)(object *, jdrag *, object *);
    auto accepts = reinterpret_cast<accepts_fn>(zgetfn(box, S("acceptsdrag_locked")));
    ASSERT_NE(accepts, nullptr);
    // Starting from an empty action list ensures that the action read at index 0 below was added
    // by this box.
    jdrag_clearactions(drag);
    EXPECT_EQ(accepts(box, drag, reinterpret_cast<object *>(view())), 1);
    symbol *message = nullptr;
    const char *description = nullptr;
    ASSERT_EQ(jdrag_getaction(drag, 0, &message, &description, nullptr), 0);
    EXPECT_EQ(message, S("filefrombrowser"));
    EXPECT_STREQ(description, "Open");
    // Delivers the message named by the action by hand, as would happen when the drop completes.
    // Unlike a file manager drop in an ordinary patcher, the file is kept as the value.
    object_method(box, S("filefrombrowser"), drag);
    EXPECT_EQ(heard(), (Texts{"o1 TEXT", "o0 " + text}));
    EXPECT_EQ(value(box), text);
    jdrag_clearactions(drag);
}

TEST_F(VellDrop, InAHostDeviceTheParameterHoldsTheDroppedFile)
{
    Device *device = device_new("vellowner");
    // The device is attached before the box is made, so the box is created inside a device
    // document.
    set_device(reinterpret_cast<object *>(patcher_), device);
    object *box = drop();
    ASSERT_NE(box, nullptr);
    record(box);
    using isin_fn = long (*)(object *);
    auto isin = vell_exported<isin_fn>("velldrop_isinqzv");
    ASSERT_TRUE(isin);
    EXPECT_EQ(isin(box), 1);
    EXPECT_EQ(dropfiles(box, {text}), 1);
    heard();
    // The bang sends the dropped file again, which shows that it was kept; in an ordinary patcher
    // the same drop leaves the value empty.
    send(box, "bang");
    EXPECT_EQ(heard(), (Texts{"o1 TEXT", "o0 " + text}));

    // A device that is not ready yet holds a bang back on the low-priority queue.
    device->ready = 0;
    send(box, "bang");
    EXPECT_EQ(heard(), Texts{});
    // The first pass over the queue finds the device still not ready, so the bang must stay
    // pending. The second pass, after the flag changes, delivers it once.
    sched_dequeue();
    EXPECT_EQ(heard(), Texts{});
    device->ready = 1;
    sched_dequeue();
    EXPECT_EQ(heard(), (Texts{"o1 TEXT", "o0 " + text}));
    // The box goes first, while its device still exists. The patcher then lets go of the device
    // before it is freed, so no pointer to freed memory remains there.
    jpatcher_deleteobj(patcher_, box);
    set_device(reinterpret_cast<object *>(patcher_), nullptr);
    object_free(device);
}

TEST_F(VellDrop, DecodeModeStartsOffForANamedBox)
{
    object *named = drop("@varname here");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(object_attr_getlong(named, S("decodemode")), 0);
    object *plain = drop();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(object_attr_getlong(plain, S("decodemode")), 1);
    // An explicit attribute wins over the default that a scripting name brings.
    object *both = drop("@varname there @decodemode 1");
    ASSERT_NE(both, nullptr);
    EXPECT_EQ(object_attr_getlong(both, S("decodemode")), 1);
}

TEST_F(VellDrop, PaintsTheLegendAndTheFileName)
{
    object *box = drop("@textcolor 0 0 0 1 @bordercolor 0 0 1 1");
    ASSERT_NE(box, nullptr);
    // Counts the rows in [from, to) that hold at least one dark pixel; the break keeps a row from
    // counting twice. Blue is tested as well as red so that the border, with red 0 and blue 1,
    // does not pass for black text.
    auto dark_rows = [&](t_jsurface *s, long from, long to) {
        long n = 0;
        for (long y = from; y < to; ++y)
            for (long x = 0; x < 140; ++x)
                if (pixel(s, x, y).red < 0.5 && pixel(s, x, y).blue < 0.5) {
                    ++n;
                    break;
                }
        return n;
    };
    t_jsurface *empty = paint(box);
    // The legend lies in rows 20 to 34 and the file name in rows 38 to 57 of the 60-row box, so
    // the lower band stays without dark pixels until a file is set.
    EXPECT_GT(dark_rows(empty, 20, 35), 0);
    EXPECT_EQ(dark_rows(empty, 38, 58), 0);
    // Column 70 is the middle of the 140-pixel width, away from the corners, and row 1 falls
    // within the top border.
    EXPECT_TRUE(near(pixel(empty, 70, 1), jrgba{0, 0, 1, 1})) << describe(pixel(empty, 70, 1));
    jgraphics_surface_destroy(empty);
    send(box, "set " + text);
    t_jsurface *named = paint(box);
    EXPECT_GT(dark_rows(named, 38, 58), 0);
    write_png(named, "vell.drop");
    jgraphics_surface_destroy(named);
}

}  // namespace
