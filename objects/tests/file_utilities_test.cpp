// Files and windows: opened objects hear of the files the loader does not open itself,
// filtered by type and newest first; a document opened once stays one document; active
// turns window activation into 1 and 0; pcontrol ignores loads that name nothing.
#include <filesystem>

#include "builtins_support.h"
#include "ruv/loader.h"
#include "ruv/mainthread.h"
#include "ruv/msgobjects.h"
#include "ruv/newobj.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "test_files.h"

namespace {

using namespace builtins_test;
namespace fs = std::filesystem;

// Lets the main thread's handler run until the log holds n rows (the reports come from
// queue elements).
void serve_until(size_t n)
{
    for (int i = 0; i < 4000 && Log::get().texts().size() < n; ++i) {
        ruvapplication_triggersysqelemdequeue();
        ruvapplication_runfor(5);
    }
}

class FileUtilities : public BuiltinsTest {
protected:
    void SetUp() override
    {
        BuiltinsTest::SetUp();
        folder_ = ruvtest::scratch_folder("opened");
        path_ = ruvtest::folder_id(folder_);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(folder_, ec);
        BuiltinsTest::TearDown();
    }
    std::string full(const char *name) const { return (folder_ / name).string(); }

    fs::path folder_;
    short path_ = 0;
};

TEST_F(FileUtilities, OpenedReportsByType)
{
    ruvtest::touch(folder_ / "a.txt");
    ruvtest::touch(folder_ / "b.bin");
    const struct {
        const char *file;
        long type;
        long taken;
    } cases[] = {
        {"a.txt", RUV_FOURCC('T', 'E', 'X', 'T'), 1},
        {"b.bin", RUV_FOURCC('B', 'I', 'N', 'A'), 1},
    };
    Box any(from_creator("opened", {}));
    Box text(from_creator("opened", {A("TEXT")}));
    ASSERT_TRUE(any && text);
    auto report = [&](const char *file, const char *type) {
        return Texts{std::string("o2 symbol ") + type, std::string("o1 symbol ") + file,
                     "o0 symbol " + full(file)};
    };
    // Each object keeps the last file it took: the TEXT one ignores the binary file.
    const Texts text_report = report("a.txt", "TEXT");
    for (const auto &c : cases) {
        Log::get().clear();
        EXPECT_EQ(opened_load(c.file, path_, c.type), c.taken) << c.file;
        any.bang();
        text.bang();
        Texts expected = report(c.file, c.type == RUV_FOURCC('T', 'E', 'X', 'T') ? "TEXT" : "BINA");
        expected.insert(expected.end(), text_report.begin(), text_report.end());
        EXPECT_EQ(log(), expected) << c.file;
    }
}

TEST_F(FileUtilities, LoaderHandsOverWhatItCannotOpen)
{
    ruvtest::write_file(folder_ / "notes.zzq", "not a patcher");
    {
        // Nobody takes it: the loader says it cannot open it.
        ConsoleCapture cap;
        EXPECT_EQ(fileload("notes.zzq", path_), nullptr);
        EXPECT_EQ(cap.texts(1), (Texts{"notes.zzq: cannot open document of unknown type"}));
    }
    Box any(from_creator("opened", {}));
    ASSERT_TRUE(any);
    ConsoleCapture cap;
    EXPECT_EQ(fileload("notes.zzq", path_), nullptr);
    EXPECT_EQ(cap.texts(1), Texts{});
    // The report comes from the main thread.
    serve_until(3);
    EXPECT_EQ(log(), (Texts{"o2 symbol ''", "o1 symbol notes.zzq", "o0 symbol " + full("notes.zzq")}));
}

TEST_F(FileUtilities, OpenedWithAMissingPatcherStillReports)
{
    Box any(from_creator("opened", {A(""), A("opened_test_no_such_patcher")}));
    ASSERT_TRUE(any);
    ConsoleCapture cap;
    EXPECT_EQ(opened_load("x.dat", path_, RUV_FOURCC('D', 'A', 'T', 'A')), 1);
    EXPECT_EQ(cap.texts(1), (Texts{"can't open opened_test_no_such_patcher"}));
    any.bang();
    EXPECT_EQ(log().at(1), "o1 symbol x.dat");
}

TEST_F(FileUtilities, FreedOpenedObjectsHearNothing)
{
    {
        Box gone(from_creator("opened", {}));
        ASSERT_TRUE(gone);
    }
    EXPECT_EQ(opened_load("x.dat", path_, RUV_FOURCC('D', 'A', 'T', 'A')), 0);
}

TEST_F(FileUtilities, OnecopyOpensADocumentOnce)
{
    jpatcher_api_init();
    jnewobj_initclass();
    ruvtest::write_file(folder_ / "once.ruvpat", R"({"patcher": {"boxes": [], "lines": []}})");
    void *first = onecopy_fileload("once.ruvpat", path_);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(onecopy_fileload("once.ruvpat", path_), first);
    EXPECT_EQ(loader_findtoplevelwindow("once.ruvpat", path_), first);
    object_free(first);
    ConsoleCapture cap;
    EXPECT_EQ(onecopy_fileload("opened_test_missing.ruvpat", path_), nullptr);
    EXPECT_EQ(cap.texts(1), (Texts{"opened_test_missing.ruvpat: cannot read patcher document"}));
    onecopy_init();
    EXPECT_NE(class_findbyname(gensym("box"), gensym("onecopy")), nullptr);
}

TEST_F(BuiltinsTest, ActiveSendsWindowActivation)
{
    Box a("active");
    ASSERT_TRUE(a);
    for (int n : {1, 5, 0, -2}) a.send(0, n);
    EXPECT_EQ(log(), (Texts{"o0 int 1", "o0 int 1", "o0 int 0", "o0 int 1"}));
    EXPECT_EQ(a.assist(ASSIST_OUTLET, 0), " 1 When Window Active, O When Window Inactive");
}

TEST_F(BuiltinsTest, PcontrolLoadsOnlyByName)
{
    Box p("pcontrol");
    ASSERT_TRUE(p);
    ConsoleCapture cap;
    for (const char *sel : {"load", "shroud", "loadunique"}) p.message(0, sel, {A(3)});
    p.message(0, "load", {A("pcontrol_test_no_such_patcher")});
    for (int i = 0; i < 4000 && cap.texts(1).empty(); ++i) {
        ruvapplication_triggersysqelemdequeue();
        ruvapplication_runfor(5);
    }
    // Only the load that names a file looks for it.
    EXPECT_EQ(cap.texts(1), (Texts{"pcontrol_test_no_such_patcher: can't find file"}));
}

}  // namespace
