// Tests of the file dialogs' provider layer: cancelled without a provider or while
// suppressed, the next-dialog settings reaching the provider once, the folder
// remembered per dialog key, and those folders kept in "ruvdialogpaths.txt".
// Each test ends the second after a dialog in which the stop key stays ignored.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/dialogs.h"
#include "ruv/dispatch.h"
#include "ruv/path.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using ruvtest::folder_id;
using ruvtest::scratch_folder;

constexpr long kExport = RUV_FOURCC('e', 'x', 'p', 'i');
constexpr long kBuild = RUV_FOURCC('c', 'b', 'l', 'd');

// What the provider below was asked, and what it answers.
struct Seen {
    int calls = 0;
    short defaultpath = -1;
    std::string prompt;
    short count = -1;
    long selectedtype = -1;
    int autoextension = -1;
    long stopkeyEnabled = -1;
    std::string proposedName;
};
Seen g_seen;
short g_answerPath = 0;
short g_answerResult = 0;

void record(const dialog_request *r)
{
    g_seen.calls++;
    g_seen.defaultpath = r->defaultpath;
    g_seen.prompt = r->prompt ? r->prompt : "";
    g_seen.count = r->count;
    g_seen.selectedtype = r->selectedtype;
    g_seen.autoextension = r->autoextension;
    g_seen.stopkeyEnabled = sched_stopkey_enabled();
}

short fake_open(const dialog_request *r, char *name, short *path, long *type)
{
    record(r);
    if (g_answerResult) return g_answerResult;
    strcpy(name, "chosen.ruvpat");
    *path = g_answerPath;
    *type = FILETYPE_JSON;
    return 0;
}

short fake_save(const dialog_request *r, char *name, short *path, long *type)
{
    record(r);
    g_seen.proposedName = name;
    if (g_answerResult) return g_answerResult;
    *path = g_answerPath;
    *type = r->selectedtype;
    return 0;
}

short fake_folder(const dialog_request *r, short *path)
{
    record(r);
    if (g_answerResult) return g_answerResult;
    *path = g_answerPath;
    return 0;
}

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = scratch_folder("ruv-dialog-test");
        ASSERT_FALSE(root_.empty());
        fs::create_directories(root_ / "a");
        fs::create_directories(root_ / "b");
        a_ = folder_id(root_ / "a");
        b_ = folder_id(root_ / "b");
        dialog_provider p{fake_open, fake_save, fake_folder};
        dialog_setprovider(&p);
        g_seen = Seen{};
        g_answerPath = a_;
        g_answerResult = 0;
    }
    void TearDown() override
    {
        dialog_setprovider(nullptr);
        dialog_setsuppress(0);
        end_the_stop_key_hold();
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // A dialog that closed keeps the stop key ignored for a second more, through a
    // clock on the global scheduler that only a poll runs: run it at the time a second
    // on, then put the time back, so that no later test finds the clock or its effect.
    static void end_the_stop_key_hold()
    {
        scheduler *g = scheduler_getglobal();
        double now = 0;
        scheduler_gettime(g, &now);
        double later = now + 1001;
        sched_takepoll(1, &later);
        scheduler_settime(g, now);
        EXPECT_EQ(scheduler_getclkset(nullptr), nullptr);
        EXPECT_TRUE(sched_stopkey_enabled());
    }
    fs::path root_;
    short a_ = 0, b_ = 0;
};

// Each kind of dialog answers cancelled.
void expect_every_dialog_cancelled()
{
    char name[MAX_FILENAME_CHARS] = "";
    short path = 0;
    long type = 0;
    EXPECT_NE(open_dialog(name, &path, &type, nullptr, 0), 0);
    EXPECT_NE(saveasdialog_extended(name, &path, &type, nullptr, 0), 0);
    EXPECT_NE(getfolder(&path), 0);
}

TEST(DialogsWithoutProvider, AnswerCancelled)
{
    dialog_setprovider(nullptr);
    expect_every_dialog_cancelled();
}

TEST_F(Dialogs, AChoiceComesBackAndTheStopKeyIsIgnoredMeanwhile)
{
    char name[MAX_FILENAME_CHARS] = "";
    short path = 0;
    long type = 0;
    long types[] = {FILETYPE_JSON, FILETYPE_TEXT};
    ASSERT_EQ(open_dialog(name, &path, &type, types, 2), 0);
    EXPECT_STREQ(name, "chosen.ruvpat");
    EXPECT_EQ(path, a_);
    EXPECT_EQ(type, FILETYPE_JSON);
    EXPECT_EQ(g_seen.count, 2);
    EXPECT_EQ(g_seen.stopkeyEnabled, 0);
}

TEST_F(Dialogs, SuppressedDialogsAnswerCancelledWithoutAsking)
{
    dialog_setsuppress(1);
    expect_every_dialog_cancelled();
    EXPECT_EQ(g_seen.calls, 0);
    dialog_setsuppress(0);
    short path = 0;
    EXPECT_EQ(getfolder(&path), 0);
    EXPECT_EQ(g_seen.calls, 1);
}

TEST_F(Dialogs, TheApplicationObjectSwitchesSuppressionByMessage)
{
    fileutils_init();
    auto *app = static_cast<object *>(gensym("ruv")->thing);
    ASSERT_NE(app, nullptr);
    atom on{}, off{};
    atom_setlong(&on, 1);
    atom_setlong(&off, 0);
    typedmess(app, gensym("testing_dialogsuppress"), 1, &on);
    EXPECT_EQ(dialog_getsuppress(), 1);
    short path = 0;
    EXPECT_NE(getfolder(&path), 0);
    EXPECT_EQ(g_seen.calls, 0);
    typedmess(app, gensym("testing_dialogsuppress"), 1, &off);
    EXPECT_EQ(getfolder(&path), 0);
    EXPECT_EQ(g_seen.calls, 1);
}

TEST_F(Dialogs, NextDialogSettingsReachOneDialogOnly)
{
    saveas_promptset("Save the thing as");
    saveas_autoextension(1);
    saveas_setselectedtype(FILETYPE_TEXT);
    saveasdialog_pathset(b_, 1);
    char name[MAX_FILENAME_CHARS] = "untitled.txt";
    short path = 0;
    long type = 0;
    ASSERT_EQ(saveasdialog_extended(name, &path, &type, nullptr, 0), 0);
    EXPECT_EQ(g_seen.prompt, "Save the thing as");
    EXPECT_EQ(g_seen.autoextension, 1);
    EXPECT_EQ(g_seen.selectedtype, FILETYPE_TEXT);
    EXPECT_EQ(g_seen.defaultpath, b_);
    EXPECT_EQ(g_seen.proposedName, "untitled.txt");
    EXPECT_EQ(type, FILETYPE_TEXT);

    ASSERT_EQ(saveasdialog_extended(name, &path, &type, nullptr, 0), 0);
    EXPECT_EQ(g_seen.prompt, "");
    EXPECT_EQ(g_seen.autoextension, 0);
    EXPECT_EQ(g_seen.selectedtype, 0);
}

TEST_F(Dialogs, SaveDialogFollowsTheDocumentOnlyWhenAsked)
{
    fileutils_setdlgtofilepath(0);
    saveasdialog_pathset(b_, 0);  // not forced, not following: ignored
    char name[MAX_FILENAME_CHARS] = "x";
    short path = 0;
    long type = 0;
    dialog_setkey(RUV_FOURCC('n', 'o', 'n', 'e'));
    saveasdialog_extended(name, &path, &type, nullptr, 0);
    EXPECT_NE(g_seen.defaultpath, b_);
    fileutils_setdlgtofilepath(1);
    saveasdialog_pathset(b_, 0);
    saveasdialog_extended(name, &path, &type, nullptr, 0);
    EXPECT_EQ(g_seen.defaultpath, b_);
}

TEST_F(Dialogs, EachKeyRemembersTheFolderOfItsLastChoice)
{
    short path = 0;
    g_answerPath = a_;
    dialog_setkey(kExport);
    ASSERT_EQ(getfolder(&path), 0);
    g_answerPath = b_;
    dialog_setkey(kBuild);
    ASSERT_EQ(getfolder(&path), 0);

    dialog_setkey(kExport);
    getfolder(&path);
    EXPECT_EQ(g_seen.defaultpath, a_);
    dialog_setkey(kBuild);
    getfolder(&path);
    EXPECT_EQ(g_seen.defaultpath, b_);

    // A cancelled dialog changes nothing.
    g_answerResult = 1;
    g_answerPath = a_;
    dialog_setkey(kBuild);
    EXPECT_NE(getfolder(&path), 0);
    short remembered = 0;
    ASSERT_EQ(fileutils_getdialogpath(kBuild, &remembered), 0);
    EXPECT_EQ(remembered, b_);
}

TEST_F(Dialogs, RememberedFoldersAreKeptInTheDialogPathsFile)
{
    char folder[MAX_PATH_CHARS];
    ASSERT_EQ(path_standardfolder(PATH_FOLDER_PREFERENCES, folder), 0);
    fs::path file = fs::path(folder) / DIALOGPATHS_FILENAME;
    fs::create_directories(file.parent_path());
    // The file as the test found it, put back at the end.
    const bool existed = fs::exists(file);
    const std::string found = existed ? ruvtest::read_file(file) : std::string();
    // What the previous run left: one folder that still exists, one that is gone.
    std::ofstream(file) << "ruv setdialogpath zzzz \"" << (root_ / "b").string() << "\";\n"
                        << "ruv setdialogpath gone /no/such/folder/anywhere;\n";
    fileutils_init();
    short path = 0;
    ASSERT_EQ(fileutils_getdialogpath(RUV_FOURCC('z', 'z', 'z', 'z'), &path), 0);
    EXPECT_EQ(path, b_);
    EXPECT_NE(fileutils_getdialogpath(RUV_FOURCC('g', 'o', 'n', 'e'), &path), 0);

    fileutils_setdialogpath(kExport, a_);
    fileutils_shutdown();
    const std::string written = ruvtest::read_file(file);
    EXPECT_NE(written.find("ruv setdialogpath expi " + (root_ / "a").string() + ";\n"), std::string::npos)
        << written;
    EXPECT_NE(written.find("ruv setdialogpath zzzz " + (root_ / "b").string() + ";\n"), std::string::npos)
        << written;
    // A folder that is gone for now stays in the file: it may come back.
    EXPECT_NE(written.find("ruv setdialogpath gone /no/such/folder/anywhere;\n"), std::string::npos)
        << written;
    if (existed)
        ruvtest::write_file(file, found);
    else
        fs::remove(file);
}

}  // namespace
