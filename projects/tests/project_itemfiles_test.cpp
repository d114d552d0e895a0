// Tests of files coming into a project and of the items' lives, in temporary project
// folders: adding files where their items look for them, new files through the save
// dialog, dependencies as implicit items, deleting, the global copy, the files objects
// report, category folders and opening patcher items.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "projects/project_internal.h"
#include "projects/tests/project_items_fixture.h"
#include "ruv/atom.h"
#include "ruv/dialogs.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/qelem.h"
#include "ruv/templates.h"
#include "ruv/typedcall.h"
#include "test_json.h"

namespace {

// Each test writes real files below root_ or song_, loads a small document into p_ and drives one
// operation on it. It then compares the items, the folders on disk and the serialized contents.
// kQuiet is the document for tests that start without items: with automatic organizing and
// dependencies off, the items found later come from the test's own calls. A test that loads again
// frees p_ first, because load overwrites the pointer and TearDown frees just the last project.
// Save dialogs are answered through g_answer, which is filled before the call and read after it.
constexpr const char *kQuiet = R"({"name": "Song", "readonly": 0, "autoorganize": 0, "showdependencies": 0})";

// Builds a small patcher document whose dependency list names the given files, so {"a.txt",
// "b.wav"} gives two entries with a comma between them and an empty vector gives an empty list.
// Each entry has the type TEXT whatever its extension. The names go into the JSON unescaped, so
// they must hold no quotes or backslashes.
std::string patcher_using(const std::vector<std::string> &files)
{
    std::string deps;
    for (const std::string &f : files)
        deps += (deps.empty() ? "" : ", ") + ("{\"name\": \"" + f + "\", \"type\": \"TEXT\"}");
    return R"({"patcher": {"boxes": [], "lines": [], "dependencies": [)" + deps + "]}}";
}

class ProjectItemFiles : public ProjectItems {
protected:
    // Splits the path into the file name and folder id that project_add_file takes. The new item
    // goes in front of the one named by before, or last when before is null.
    long add(const fs::path &file, symbol *before = nullptr)
    {
        return project_add_file(p_, file.filename().c_str(), id(file.parent_path()), before, nullptr);
    }
};

// A file from outside keeps its old folder as the item's path, unless autolocalize copies it into
// the media folder. After such a copy, and for a file already inside the project, the path is 0.
TEST_F(ProjectItemFiles, AnAddedFileIsLookedForWhereItWasFound)
{
    struct Case {
        const char *where;  // "outside" or "inside" the project folder
        bool autolocalize;
        long local;
        bool keeps_folder;  // the item's path is the folder it was added from
        bool copied;        // a copy now sits in the media folder
    };
    // Row one adds elsewhere/tone.wav without autolocalize: the path is the id of elsewhere and
    // media stays without a copy. Row three differs just in autolocalize: the path becomes 0 and
    // media/tone.wav appears.
    const Case cases[] = {
        {"outside", false, 1, true, false},
        {"inside", false, 1, false, false},
        {"outside", true, 1, false, true},
        {"inside", true, 1, false, false},
    };
    for (const Case &c : cases) {
        if (p_) object_free(p_);
        // Removing the media folder keeps a copy made in one case from being taken for the result
        // of the next.
        fs::remove_all(song_ / "media");
        ASSERT_NE(load(kQuiet), nullptr);
        object_attr_setlong(p_, gensym("autolocalize"), c.autolocalize);
        const fs::path file = std::string(c.where) == "outside" ? root_ / "elsewhere" / "tone.wav"
                                                                : song_ / "media" / "tone.wav";
        ruvtest::write_file(file, "RIFF");
        // The file was written after the project loaded, so the path cache is rebuilt before the
        // add looks for it.
        project_pathcache_rebuild(p_);
        EXPECT_EQ(add(file), 0) << c.where << c.autolocalize;
        dataspec *spec = item("tone.wav");
        ASSERT_NE(spec, nullptr) << c.where << c.autolocalize;
        EXPECT_EQ(spec->local, c.local) << c.where << c.autolocalize;
        EXPECT_EQ(spec->path, c.keeps_folder ? id(file.parent_path()) : 0) << c.where << c.autolocalize;
        // For an inside file this holds by its being there from the start; only the outside rows
        // tell whether a copy was made.
        EXPECT_EQ(fs::exists(song_ / "media" / "tone.wav"), c.copied || std::string(c.where) == "inside")
            << c.where << c.autolocalize;
        EXPECT_EQ(names("media"), (Names{"tone.wav"}));
        fs::remove_all(root_ / "elsewhere");
    }
    EXPECT_EQ(project_add_file(p_, "tone.wav", 5, nullptr, nullptr), -1) << "a file in a collective";
}

// Adding a.ruvpat again answers 0 like a first add, but neither moves it nor makes a second item.
TEST_F(ProjectItemFiles, AFileAddedTwiceIsOneItemAndOnlyTheFirstPatcherOpensWithTheProject)
{
    ASSERT_NE(load(kQuiet), nullptr);
    for (const char *name : {"a.ruvpat", "b.ruvpat", "c.ruvpat", "d.ruvpat"})
        ruvtest::write_file(song_ / "patchers" / name, R"({"patcher": {"boxes": [], "lines": []}})");
    project_pathcache_rebuild(p_);
    EXPECT_EQ(add(song_ / "patchers" / "a.ruvpat"), 0);
    EXPECT_EQ(add(song_ / "patchers" / "b.ruvpat"), 0);
    EXPECT_EQ(add(song_ / "patchers" / "a.ruvpat"), 0);
    // Names b.ruvpat as the item to go before, so the order a, b becomes a, c, b. The add after it
    // names none and puts d.ruvpat at the end.
    EXPECT_EQ(add(song_ / "patchers" / "c.ruvpat", gensym("b.ruvpat")), 0);
    // The message's form: the file name, then its folder.
    EXPECT_EQ(object_method(p_, gensym("add"), (void *)"d.ruvpat", (void *)(intptr_t)id(song_ / "patchers")),
              nullptr);
    EXPECT_EQ(names("patchers"), (Names{"a.ruvpat", "c.ruvpat", "b.ruvpat", "d.ruvpat"}));
    // Just the first patcher added to a project without any is marked toplevel. Its second add
    // does not clear the mark, and placing c.ruvpat ahead of b.ruvpat does not earn one.
    EXPECT_EQ(item("a.ruvpat")->toplevel, 1);
    for (const char *later : {"b.ruvpat", "c.ruvpat", "d.ruvpat"})
        EXPECT_EQ(item(later)->toplevel, 0) << later;
}

// The save dialog of the test: answers the name in the folder it is given, or cancels.
struct SaveAnswer {
    // The test sets folder and name before the call; the three fields after them are what
    // answer_save records about the request.
    fs::path folder;
    std::string name;
    short asked_in = 0;
    std::string proposed;
    std::vector<long> offered;
};
// Global because the save callback has no parameter through which a test could pass its own data.
// Each use starts from a fresh SaveAnswer, so the recorded values come from that call alone.
SaveAnswer g_answer;

// Answers 0 for a chosen file and 1 for a cancelled dialog. The name buffer works both ways: it
// arrives with the proposed name and leaves with the chosen one.
short answer_save(const dialog_request *request, char *name, short *path, long *type)
{
    g_answer.asked_in = request->defaultpath;
    // Has to be read before the snprintf below writes the answer into the same buffer.
    g_answer.proposed = name;
    // A negative count is raised to 0, so the range is empty instead of ending before it starts.
    g_answer.offered.assign(request->types, request->types + std::max<short>(request->count, 0));
    // A cancelled dialog leaves name, path and type as the caller had them, but the request has
    // already been recorded.
    if (g_answer.name.empty()) return 1;
    *path = ruvtest::folder_id(g_answer.folder);
    std::snprintf(name, MAX_FILENAME_CHARS, "%s", g_answer.name.c_str());
    // The type is always answered as 0, so whether a patcher or a plain file is made has to follow
    // from the chosen name.
    if (type) *type = 0;
    return 0;
}

// A file answered at the top of the project folder ends up in the folder of its category, while
// one answered in a category folder stays there. Patchers get content and open; other files start
// empty.
TEST_F(ProjectItemFiles, ANewFileIsMadeWhereTheSaveDialogSaysAndAtTheTopInItsCategoryFolder)
{
    dialog_provider provider{nullptr, answer_save, nullptr};
    dialog_setprovider(&provider);
    struct Case {
        const char *category;  // the header menu's category, or null for the project's command
        const char *folder;    // answered, inside the project folder ("" the top)
        const char *name;      // answered; empty: cancelled
        const char *made;      // where the file is then, inside the project folder
        bool patcher;
    };
    // In row one the dialog answers Tune.ruvpat at the top, and the file is then expected at
    // patchers/Tune.ruvpat. Row three starts from the code category, is answered in code and stays
    // at code/synth.js. Row four has no name, so the dialog is cancelled and no item comes back.
    const Case cases[] = {
        {nullptr, "", "Tune.ruvpat", "patchers/Tune.ruvpat", true},
        {nullptr, "", "notes.txt", "data/notes.txt", false},
        {"code", "code", "synth.js", "code/synth.js", false},
        {"media", "media", "", "", false},
    };
    for (const Case &c : cases) {
        if (p_) object_free(p_);
        ASSERT_NE(load(kQuiet), nullptr);
        // create_directories accepts a folder that is already there, so the rows answered at the
        // top need no special case.
        fs::create_directories(song_ / c.folder);
        g_answer = SaveAnswer{};
        g_answer.folder = song_ / c.folder;
        g_answer.name = c.name;
        project_catref *cat = c.category ? project_catref_fromname(gensym(c.category)) : nullptr;
        dataspec *spec = project_do_add_newfile(p_, cat);
        // The proposed name and the offered types do not depend on the category: the code and
        // media rows are offered a patcher name too. They are checked ahead of the cancelled case,
        // since the dialog was shown there as well.
        EXPECT_EQ(g_answer.proposed, "New File.ruvpat");
        EXPECT_EQ(g_answer.offered, (std::vector<long>{FILETYPE_JSON, FILETYPE_TEXT}));
        // With a category the dialog starts in that category's folder, otherwise at the top of the
        // project.
        EXPECT_EQ(g_answer.asked_in, c.category ? id(song_ / c.category) : id(song_)) << c.name;
        if (!*c.name) {
            EXPECT_EQ(spec, nullptr);
            continue;
        }
        ASSERT_NE(spec, nullptr) << c.name;
        EXPECT_TRUE(fs::is_regular_file(song_ / c.made)) << c.made;
        const std::string text = ruvtest::read_file(song_ / c.made);
        EXPECT_EQ(text.find("\"patcher\"") != std::string::npos, c.patcher) << c.made << ": " << text;
        if (!c.patcher) {
            EXPECT_EQ(text, "") << c.made;
        }
        EXPECT_STREQ(dataspec_getname(spec)->name, c.name);
        EXPECT_EQ(spec->missing, 0);
        EXPECT_EQ(spec->patcher != nullptr, c.patcher) << "a new patcher opens";
    }
    // The provider is set outside the fixture, so TearDown does not undo it; clearing it keeps
    // later tests from getting this one's answers.
    dialog_setprovider(nullptr);
}

// The template carries a grid size of 37, and finding that number in the new file shows that its
// content came from the template and not from the built-in empty patcher.
TEST_F(ProjectItemFiles, ANewPatcherIsMadeFromTheDefaultTemplateWhenThereIsOne)
{
    auto *starter = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    ASSERT_NE(starter, nullptr);
    object_attr_setlong(starter, gensym("gridsize"), 37);
    // The template has to be saved before the new file is asked for. No other call here selects
    // Starter, so saving it with 1 as the last argument is what makes it the default.
    templates_savepatcher(starter, gensym("Starter"), 1);
    object_free(starter);
    dialog_provider provider{nullptr, answer_save, nullptr};
    dialog_setprovider(&provider);
    ASSERT_NE(load(kQuiet), nullptr);
    g_answer = SaveAnswer{};
    g_answer.folder = song_;
    g_answer.name = "Tune.ruvpat";
    EXPECT_NE(project_do_add_newfile(p_, nullptr), nullptr);
    dialog_setprovider(nullptr);
    templates_setdefaultname(gensym(""), gensym("box"));
    const std::string text = ruvtest::read_file(song_ / "patchers" / "Tune.ruvpat");
    EXPECT_NE(text.find("37"), std::string::npos) << text;
}

// Follows two dependencies of main.ruvpat: loop.wav, which the document does not list, and
// notes.txt, which it lists as an item of its own. An implicit item lives as long as some item
// uses it; an explicit one is also written to the document.
TEST_F(ProjectItemFiles, APatchersDependenciesAreImplicitItemsThatFollowItsFile)
{
    ruvtest::write_file(song_ / "patchers" / "main.ruvpat", patcher_using({"loop.wav", "notes.txt"}));
    ruvtest::write_file(song_ / "media" / "loop.wav", "RIFF");
    // The document leaves out showdependencies, and dependencies are gathered on loading all the
    // same; kQuiet would have switched them off.
    ASSERT_NE(
        load(
            R"({"name": "Song", "readonly": 0, "autoorganize": 0, "contents": {"patchers":)"
            R"( {"main.ruvpat": {"kind": "patcher", "local": 1}}, "data": {"notes.txt": {"kind": "textfile",)"
            R"( "local": 1}}}})"),
        nullptr);
    // The dependents table is keyed by the names of the items that use this one. The caller frees
    // the key array but not the symbols in it.
    auto dependents_of = [&](const char *name) {
        Names out;
        dataspec *spec = item(name);
        // A missing item and an item nobody uses both give an empty list, so the tests below check
        // separately that the item exists.
        if (!spec || !spec->dependents) return out;
        long n = 0;
        symbol **keys = nullptr;
        hashtab_getkeys(spec->dependents, &n, &keys);
        for (long i = 0; i < n; i++) out.emplace_back(keys[i]->name);
        if (keys) sysmem_freeptr(keys);
        return out;
    };
    ASSERT_NE(item("loop.wav"), nullptr) << "a dependency is an item";
    EXPECT_EQ(item("loop.wav")->explicit_, 0);
    EXPECT_EQ(dependents_of("loop.wav"), (Names{"main.ruvpat"}));
    EXPECT_EQ(item("notes.txt")->explicit_, 1) << "an explicit item stays explicit";
    EXPECT_EQ(dependents_of("notes.txt"), (Names{"main.ruvpat"}));
    EXPECT_EQ(written("media"), Names{}) << "implicit items are not written";

    // Deleting an item others use keeps it as an implicit one; "deleteitem" leaves
    // implicit items alone.
    project_deleteitem(p_, project_catref_fromname(gensym("data")), gensym("notes.txt"));
    ASSERT_NE(item("notes.txt"), nullptr);
    EXPECT_EQ(item("notes.txt")->explicit_, 0);
    project_deleteitem(p_, project_catref_fromname(gensym("media")), gensym("loop.wav"));
    EXPECT_NE(item("loop.wav"), nullptr);

    // The patcher changes: what it no longer uses goes, what it uses now comes.
    ruvtest::write_file(song_ / "patchers" / "main.ruvpat", patcher_using({"other.txt"}));
    // main.ruvpat now lists other.txt alone, so loop.wav and notes.txt lose their one dependent.
    // notes.txt goes as well because the delete above had already made it implicit.
    project_filechanged(p_, "main.ruvpat");
    EXPECT_EQ(item("loop.wav"), nullptr);
    EXPECT_EQ(item("notes.txt"), nullptr);
    ASSERT_NE(item("other.txt"), nullptr);
    EXPECT_EQ(dependents_of("other.txt"), (Names{"main.ruvpat"}));

    // "update" gathers them again; switching the dependencies off removes them.
    ruvtest::write_file(song_ / "patchers" / "main.ruvpat", patcher_using({"loop.wav"}));
    // The file was rewritten without a project_filechanged call, so the new list is picked up by
    // this message.
    object_method(p_, gensym("update"));
    EXPECT_EQ(item("other.txt"), nullptr);
    EXPECT_NE(item("loop.wav"), nullptr);
    object_attr_setlong(p_, gensym("showdependencies"), 0);
    EXPECT_EQ(item("loop.wav"), nullptr);
    // Switching back on brings loop.wav back at once, with no update message or reload.
    object_attr_setlong(p_, gensym("showdependencies"), 1);
    EXPECT_NE(item("loop.wav"), nullptr);
    // The patcher itself is explicit, so it outlives all these changes and is still one item.
    EXPECT_EQ(names("patchers"), (Names{"main.ruvpat"}));
}

// The files in the patcher's dependency list become items of the project while the patcher reads
// its dictionary. showdependencies is 0 here, so clip.wav cannot have come in as an implicit item.
TEST_F(ProjectItemFiles, APatcherOfTheProjectHandsItsListedFilesToTheProject)
{
    ruvtest::write_file(song_ / "media" / "clip.wav", "RIFF");
    ASSERT_NE(load(kQuiet), nullptr);
    jpatcher *patcher =
        static_cast<jpatcher *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    ASSERT_NE(patcher, nullptr);
    // The patcher is tied to the project before it reads the dictionary, since the reading is what
    // hands the files over.
    object_attr_setobj(patcher, gensym("project"), p_);
    dictionary *d = ruvtest::dictionary_from_json(
        R"({"boxes": [], "dependencies": [{"name": "clip.wav", "type": "WAVE"}]})");
    {
        // The event context names the project while the dictionary is read. The block ends the
        // scope before the dictionary and the patcher are freed.
        EventContextScope scope(EVENTCONTEXT_CLASS_UNSPECIFIED, 0, nullptr, reinterpret_cast<object *>(p_));
        jpatcher_fromdictionary(patcher, d);
    }
    object_free(d);
    // Detached before it is freed, so the checks below look at a project that no longer has this
    // patcher.
    object_attr_setobj(patcher, gensym("project"), nullptr);
    object_free(patcher);
    ASSERT_NE(item("clip.wav"), nullptr);
    // 1 tells that the file was added as an item of its own, not gathered as a dependency.
    EXPECT_EQ(item("clip.wav")->explicit_, 1);
}

TEST_F(ProjectItemFiles, TheGlobalCopyIsAskedAndSetByName)
{
    ruvtest::write_file(song_ / "data" / "a.txt", "x");
    ASSERT_NE(
        load(R"({"name": "Song", "autoorganize": 0, "contents": {"data": {"a.txt": {"kind": "textfile",)"
             R"( "local": 1}}}})"),
        nullptr);
    struct Case {
        const char *name;
        long flag;
        long set_answer;
        long wants_global;
    };
    // The rows share one project, so each starts from the flag the last one left: row two clears
    // what row one set, and row three sets it again through A.TXT, which finds a.txt in spite of
    // the case. An unknown name answers -1 when set and 0 when asked.
    const Case cases[] = {
        {"a.txt", 1, 0, 1},
        {"a.txt", 0, 0, 0},
        {"A.TXT", 1, 0, 1},
        {"none.txt", 1, -1, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(project_setfilewantsglobal(p_, gensym(c.name), c.flag), c.set_answer) << c.name << c.flag;
        EXPECT_EQ(project_filewantsglobal(p_, gensym(c.name)), c.wants_global) << c.name << c.flag;
        // The message must agree with the direct call; its number comes back in a pointer and is
        // cast through intptr_t.
        EXPECT_EQ((long)(intptr_t)object_method(p_, gensym("filewantsglobal"), gensym(c.name)),
                  c.wants_global);
    }
}

// All three messages take the flags, the file name and the folder id. A copy goes to the folder of
// the file's category and does not replace a file already there.
TEST_F(ProjectItemFiles, FilesAnObjectReportsAreCopiedIntoTheirCategoryFolder)
{
    ASSERT_NE(load(kQuiet), nullptr);
    ruvtest::write_file(root_ / "lib" / "kick.wav", "kick");
    ruvtest::write_file(root_ / "lib" / "keep.txt", "new");
    ruvtest::write_file(song_ / "data" / "keep.txt", "old");
    const short lib = id(root_ / "lib");
    struct Case {
        const char *message;
        long flags;
        const char *name;
        const char *copy;  // where a copy should be, inside the project folder
        const char *text;  // its content
    };
    // The order matters. Row one passes the flag 1 and expects no copy, so it must run before row
    // two makes media/kick.wav. In row three lib/keep.txt says "new" but data/keep.txt must still
    // say "old". Row four finds kick.wav in place from row two.
    const Case cases[] = {
        {"addfile", 1, "kick.wav", "media/kick.wav", nullptr},
        {"addfile", 0, "kick.wav", "media/kick.wav", "kick"},
        {"addfiletype", 0, "keep.txt", "data/keep.txt", "old"},
        {"copyfolder", 0, "kick.wav", "media/kick.wav", "kick"},
    };
    for (const Case &c : cases) {
        atom av[3];
        atom_setlong(av, c.flags);
        atom_setsym(av + 1, gensym(c.name));
        atom_setlong(av + 2, lib);
        atom result;
        object_method_typed(p_, gensym(c.message), 3, av, &result);
        // A null text means that no copy may exist; otherwise the content tells which file is
        // there.
        if (c.text)
            EXPECT_EQ(ruvtest::read_file(song_ / c.copy), c.text) << c.message << c.flags;
        else
            EXPECT_FALSE(fs::exists(song_ / c.copy)) << c.message << c.flags;
    }
}

// Asking for the folder of a kind makes that folder and answers its id. The four kinds lead to
// four different folders, so one project serves every row and each folder is still absent when its
// turn comes.
TEST_F(ProjectItemFiles, ACategoryFolderIsMadeWhenAskedFor)
{
    ASSERT_NE(load(kQuiet), nullptr);
    struct Case {
        const char *kind;
        const char *folder;
    };
    const Case cases[] = {
        {"ruvsnapshot", "data"}, {"patcher", "patchers"}, {"shader", "code"}, {"file", "other"}};
    for (const Case &c : cases) {
        EXPECT_FALSE(fs::exists(song_ / c.folder)) << c.kind;
        const short got = (short)(intptr_t)object_method(p_, gensym("getpathforfilekind"), gensym(c.kind));
        EXPECT_NE(got, 0) << c.kind;
        EXPECT_TRUE(fs::is_directory(song_ / c.folder)) << c.kind;
        EXPECT_EQ(got, id(song_ / c.folder)) << c.kind;
    }
}

// The item keeps a pointer to its open patcher, and the project counts the open ones in openitems.
// Both have to follow when the patcher is freed from outside.
TEST_F(ProjectItemFiles, APatcherItemOpensOnceAndItsPatcherIsForgottenWhenItCloses)
{
    ruvtest::write_file(song_ / "patchers" / "main.ruvpat", R"({"patcher": {"boxes": [], "lines": []}})");
    ASSERT_NE(load(R"({"name": "Song", "autoorganize": 0, "showdependencies": 0, "contents": {"patchers":)"
                   R"( {"main.ruvpat": {"kind": "patcher", "local": 1}}}})"),
              nullptr);
    dataspec *spec = item("main.ruvpat");
    ASSERT_NE(spec, nullptr);
    object *first = project_open_dataspec_vis(p_, spec, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(object_attr_getobj(first, gensym("project")), (void *)p_);
    // The second open returns the same object and leaves openitems at 1, so the count is of open
    // patchers, not of calls.
    EXPECT_EQ(project_open_dataspec_vis(p_, spec, 0), first) << "opened once, then brought forward";
    EXPECT_EQ(p_->openitems, 1);
    // Freed directly, not through the project. The item's pointer must be cleared by this, or the
    // next open would return a dead object.
    object_free(first);
    EXPECT_EQ(spec->patcher, nullptr);
    EXPECT_EQ(p_->openitems, 0);
}

// The walk goes down through subfolders, and each file is sorted into a category by its own kind:
// the two sounds go to media and the text to data, whatever folder they came from.
TEST_F(ProjectItemFiles, AFolderIsAddedWithEveryFileBelowIt)
{
    ASSERT_NE(load(kQuiet), nullptr);
    ruvtest::write_file(root_ / "kit" / "kick.wav", "x");
    ruvtest::write_file(root_ / "kit" / "notes" / "howto.txt", "x");
    ruvtest::write_file(root_ / "kit" / "notes" / "deeper" / "tom.wav", "x");
    EXPECT_EQ((long)(intptr_t)object_method(p_, gensym("addfolder"), (void *)(intptr_t)id(root_ / "kit")), 0);
    EXPECT_EQ(names("media"), (Names{"kick.wav", "tom.wav"}));
    EXPECT_EQ(names("data"), (Names{"howto.txt"}));
    // The path is the folder that holds the file, two levels below the one that was passed in.
    EXPECT_EQ(item("tom.wav")->path, id(root_ / "kit" / "notes" / "deeper"));
    fs::remove_all(root_ / "kit");
    // With kit gone, root_ still holds the project's own folder and document. Adding it answers 0,
    // while folder id 0 is refused with -1.
    EXPECT_EQ(project_addfolder(p_, id(root_)), 0);
    EXPECT_EQ(project_addfolder(p_, 0), -1) << "no folder";
}

TEST_F(ProjectItemFiles, TenThousandFilesAreAddedAtOnce)
{
    ASSERT_NE(load(kQuiet), nullptr);
    fs::create_directories(root_ / "drop");
    // Each stream is a temporary that closes at the end of its statement, so the files are
    // complete and few handles are open at a time.
    for (int i = 0; i < 10000; i++) std::ofstream(root_ / "drop" / ("n" + std::to_string(i) + ".txt")) << "x";
    EXPECT_EQ(project_addfolder(p_, id(root_ / "drop")), 0);
    // The names n0.txt to n9999.txt all differ, so a lost or doubled item would change the count,
    // both in the project and in the written contents.
    EXPECT_EQ(names("data").size(), 10000u);
    EXPECT_EQ(written("data").size(), 10000u);
}

TEST_F(ProjectItemFiles, NamesOfAnyLengthAreKeptAndFound)
{
    // 511, 512 and 513 lie on both sides of a likely buffer size, and 3000 is far past it. Four
    // characters go to the extension, so 200 means 196 letters and ".txt".
    for (size_t length : {200, 511, 512, 513, 3000}) {
        if (p_) object_free(p_);
        const std::string name = std::string(length - 4, 'n') + ".txt";
        ASSERT_NE(
            load(R"({"name": "Song", "autoorganize": 0, "showdependencies": 0, "contents": {"data": {")" +
                 name + R"(": {"kind": "textfile", "local": 1}}}})"),
            nullptr)
            << length;
        dataspec *spec = item(name.c_str());
        ASSERT_NE(spec, nullptr) << length;
        // The file is never written, yet the item is kept under its full name and just marked
        // missing.
        EXPECT_EQ(spec->missing, 1) << length;
        std::string upper = name;
        // Turns ".txt" into ".txT", so the item is found only if case is ignored up to the last
        // character.
        upper.back() = 'T';
        EXPECT_EQ(item(upper.c_str()), spec) << length;
        EXPECT_EQ(written("data"), (Names{name})) << length;
        // A file system keeps names of up to 255 bytes: longer ones are never there to add.
        const std::string other = std::string(length - 4, 'o') + ".txt";
        // Of the five lengths only 200 fits a file system name. The other four expect -1 from the
        // add, no item, and -1 when the global flag is set.
        const bool there = length < 256;
        if (there) ruvtest::write_file(root_ / other, "x");
        EXPECT_EQ(project_add_file(p_, other.c_str(), id(root_), nullptr, nullptr), there ? 0 : -1) << length;
        EXPECT_EQ(item(other.c_str()) != nullptr, there) << length;
        EXPECT_EQ(project_setfilewantsglobal(p_, gensym(other.c_str()), 1), there ? 0 : -1) << length;
        // For the four long names no item exists, so this also reports a change to a name the
        // project does not have.
        project_filechanged(p_, other.c_str());
    }
}

// Only main.ruvpat carries the toplevel mark, so it opens by itself and side.ruvpat stays closed.
TEST_F(ProjectItemFiles, ATopLevelPatcherOpensOnceTheProjectHasLoaded)
{
    ruvtest::write_file(song_ / "patchers" / "main.ruvpat", R"({"patcher": {"boxes": [], "lines": []}})");
    ruvtest::write_file(song_ / "patchers" / "side.ruvpat", R"({"patcher": {"boxes": [], "lines": []}})");
    ASSERT_NE(load(R"({"name": "Song", "autoorganize": 0, "showdependencies": 0, "contents": {"patchers":)"
                   R"( {"main.ruvpat": {"kind": "patcher", "local": 1, "toplevel": 1},)"
                   R"( "side.ruvpat": {"kind": "patcher", "local": 1}}}})"),
              nullptr);
    EXPECT_EQ(item("main.ruvpat")->patcher, nullptr) << "not while the document is read";
    // Loading only queues the opening; running the scheduler's queue carries it out.
    sched_dequeue();
    ASSERT_NE(item("main.ruvpat")->patcher, nullptr);
    EXPECT_EQ(object_attr_getobj(item("main.ruvpat")->patcher, gensym("project")), (void *)p_);
    EXPECT_EQ(item("side.ruvpat")->patcher, nullptr);
}

// A watcher belongs to an item whose file was located, and it watches the folder the file was
// found in. gone.wav has no such folder and so no watcher.
TEST_F(ProjectItemFiles, AFoundItemIsWatchedWhereItIsAndAMissingOneIsNot)
{
    ruvtest::write_file(song_ / "media" / "loop.wav", "x");
    ASSERT_NE(
        load(
            R"({"name": "Song", "autoorganize": 0, "showdependencies": 0, "contents": {"media":)"
            R"( {"loop.wav": {"kind": "audiofile", "local": 1}, "gone.wav": {"kind": "audiofile", "local": 1}}}})"),
        nullptr);
    ASSERT_NE(item("loop.wav")->watcher, nullptr);
    EXPECT_EQ((short)object_attr_getlong(item("loop.wav")->watcher, gensym("path")), id(song_ / "media"));
    EXPECT_EQ(item("gone.wav")->watcher, nullptr);
    object_method(p_, gensym("releaseresources"));
    EXPECT_NE(item("loop.wav")->watcher, nullptr) << "only the folder watchers go";
}

// The device is a project of its own, apart from p_, so the fixture's item helper cannot look into
// it. The lookup is called directly instead, and its 0 means that the name is taken and own is
// filled in.
TEST_F(ProjectItemFiles, ADevicesOwnPatcherIsAnItemThatCannotBeDeleted)
{
    jpatcher *patcher =
        static_cast<jpatcher *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    ASSERT_NE(patcher, nullptr);
    project *device = project_newfromdevicepatcher(gensym("Bass.vrvd"), reinterpret_cast<object *>(patcher));
    ASSERT_NE(device, nullptr);
    dataspec *own = nullptr;
    ASSERT_EQ(project_itemname_is_unique(device, "Bass.vrvd", &own), 0);
    EXPECT_EQ(own->path, PROJECT_DEVICE_PATH);
    EXPECT_EQ(own->toplevel, 1);
    char full[MAX_PATH_CHARS];
    short folder = 0;
    // The patcher is located although no file was written for it: PROJECT_DEVICE_PATH comes back
    // in place of a real folder id.
    EXPECT_EQ(project_locate_dataspec(device, own, full, &folder, nullptr), 0);
    EXPECT_EQ(folder, PROJECT_DEVICE_PATH);
    project_deleteitem(device, project_catref_getindex(0), gensym("Bass.vrvd"));
    EXPECT_EQ(project_itemname_is_unique(device, "Bass.vrvd", &own), 0) << "the device's patcher stays";
    dictionary *contents = project_serialize_contents(device, 0);
    object *patchers = nullptr;
    // The category's dictionary is still written, but with no entries, because the device's own
    // patcher is left out.
    ASSERT_EQ(dictionary_getdictionary(contents, gensym("patchers"), &patchers), 0);
    EXPECT_EQ(dictionary_getentrycount(reinterpret_cast<dictionary *>(patchers)), 0)
        << "and is never written";
    object_free(contents);
    object_free(patcher);
}

}  // namespace
