// Saving patchers: the document text, a save and a reopen that give the same bytes
// again, the dirty state a save clears, the old file's permissions, subpatchers that
// save the patcher holding them, and the saves that must fail without touching the
// old document (a missing folder, a file-size limit, a process killed mid-save).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/json.h"
#include "ruv/loader.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/undomanager.h"
#include "test_atoms.h"
#include "test_files.h"

using patcher_test::PatcherTest;

namespace {

using ruvtest::as_method;
using ruvtest::S;
namespace fs = std::filesystem;

struct Node {
    object ob;
};
ruvclass *g_node = nullptr;

void *node_new(symbol *, long, atom *)
{
    auto *x = static_cast<Node *>(object_alloc(g_node));
    if (x) outlet_new(x, nullptr);
    return x;
}

void node_bang(Node *) {}

const char *kDocument = R"({"patcher": {"rect": [10, 20, 300, 200], "boxes": [
    {"box": {"ruvclass": "newobj", "id": "obj-1", "text": "savetest_node", "patching_rect": [10, 10, 80, 22],
             "varname": "first"}},
    {"box": {"ruvclass": "newobj", "id": "obj-2", "text": "savetest_node", "patching_rect": [10, 60, 80, 22]}},
    {"box": {"ruvclass": "newobj", "id": "obj-3", "text": "savetest_node", "patching_rect": [10, 110, 80, 22],
             "hidden": 1}},
    {"box": {"ruvclass": "testsub", "id": "obj-4", "patching_rect": [200, 10, 50, 20], "patchers": [
        {"patcher": {"boxes": [{"box": {"ruvclass": "testbox", "id": "obj-1", "varname": "inside"}}]}}]}}],
    "lines": [
    {"patchline": {"source": ["obj-2", 0], "destination": ["obj-3", 0]}},
    {"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}},
    {"patchline": {"source": ["obj-1", 0], "destination": ["obj-3", 0]}}]}})";

class SaveTest : public PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        jbogus_initclass();
        jnewobj_initclass();
        if (!g_node) {
            g_node = class_new("savetest_node", as_method(node_new), nullptr, sizeof(Node), nullptr,
                               atomtype_gimme, 0);
            class_addmethod(g_node, as_method(node_bang), "bang", 0);
            class_register(S("box"), g_node);
        }
        folder = ruvtest::scratch_folder("ruv-save");
        ASSERT_FALSE(folder.empty());
        path = ruvtest::folder_id(folder);
        ruvtest::write_file(folder / "doc.json", kDocument);
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::permissions(folder, fs::perms::owner_all, ec);
        fs::remove_all(folder, ec);
        PatcherTest::TearDown();
    }

    jpatcher *open(const char *name)
    {
        return static_cast<jpatcher *>(fileload(const_cast<char *>(name), path));
    }

    std::string text_of(jpatcher *p)
    {
        char **h = nullptr;
        if (jpatcher_savetohandle(p, &h) != 0 || !h) return {};
        std::string t(*h, static_cast<size_t>(sysmem_handlesize(h) - 1));
        sysmem_freehandle(h);
        return t;
    }

    std::vector<std::string> leftovers()
    {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(folder))
            if (e.path().filename().string().find(".saving") != std::string::npos)
                names.push_back(e.path().filename().string());
        return names;
    }

    fs::path folder;
    short path = 0;
};

TEST_F(SaveTest, ASavedDocumentReopensAndSavesToTheSameBytes)
{
    jpatcher *p = open("doc.json");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(jpatcher_saveto(p, nullptr, "doc.json", path, 0), 0);
    const std::string first = ruvtest::read_file(folder / "doc.json");
    EXPECT_EQ(first, text_of(p)) << "the file holds the document text";
    EXPECT_EQ(first.find("\"patcher\""), 3u) << "a reader finds the key at once";
    object_free(p);

    for (int round = 0; round < 2; ++round) {
        jpatcher *again = open("doc.json");
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(jpatcher_getlinecount(again), 3);
        ASSERT_EQ(jpatcher_saveto(again, nullptr, "doc.json", path, 0), 0);
        EXPECT_EQ(ruvtest::read_file(folder / "doc.json"), first) << "round " << round;
        object_free(again);
    }
    EXPECT_TRUE(leftovers().empty());
}

// Ids that only look like "obj-N", and the largest numbers, are written back as they
// were read, and the cords between them find their boxes again.
TEST_F(SaveTest, IdsNearTheNumberFormSaveAsTheyWereRead)
{
    const char *const ids[] = {"obj-007", "obj-1e3", "obj-999999999999999999", "obj-1234567890123456789",
                               "obj-12"};
    std::string json = R"({"patcher": {"boxes": [)";
    for (const char *id : ids)
        json += std::string(json.back() == '[' ? "" : ",") +
                R"({"box": {"ruvclass": "newobj", "text": "savetest_node", "id": ")" + id + "\"}}";
    json += R"(], "lines": [)";
    for (size_t i = 0; i + 1 < std::size(ids); ++i)
        json += std::string(i ? "," : "") + R"({"patchline": {"source": [")" + ids[i] +
                R"(", 0], "destination": [")" + ids[i + 1] + R"(", 0]}})";
    json += "]}}";
    ruvtest::write_file(folder / "ids.json", json);
    jpatcher *p = open("ids.json");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(jpatcher_getlinecount(p), static_cast<long>(std::size(ids) - 1));
    const std::string first = text_of(p);
    for (const char *id : ids) EXPECT_NE(first.find(std::string("\"") + id + "\""), std::string::npos) << id;
    ASSERT_EQ(jpatcher_saveto(p, nullptr, "ids.json", path, 0), 0);
    object_free(p);
    jpatcher *again = open("ids.json");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(jpatcher_getlinecount(again), static_cast<long>(std::size(ids) - 1));
    EXPECT_EQ(text_of(again), first);
    object_free(again);
}

// A box's entry carries its class's defaults besides its own keys: each value a
// document gives away from a default is the one the box takes (the strings of the
// text too), and saves as it was read.
TEST_F(SaveTest, SavedValuesAwayFromTheDefaultsReadBackAndSaveAgain)
{
    struct Case {
        const char *keys;  // the box's own keys besides its class, id and text
        const char *attribute;
        const char *value;  // as the attribute layer reads it back
    };
    const Case cases[] = {
        {R"("hidden": 1)", "hidden", "1"},
        {R"("background": 1)", "background", "1"},
        {R"("ignoreclick": 1)", "ignoreclick", "1"},
        {R"("presentation": 1, "presentation_rect": [5.0, 6.0, 100.0, 22.0])", "presentation_rect",
         "5. 6. 100. 22."},
        {R"("presentation": 1)", "presentation", "1"},
        {R"("hint": "press me")", "hint", "\"press me\""},
        {R"("fontsize": 14.0)", "fontsize", "14."},
        {R"("fontname": "Courier")", "fontname", "Courier"},
        {R"("varname": "named")", "varname", "named"},
        {R"("rect": [30.0, 40.0, 100.0, 22.0])", "patching_rect", "30. 40. 100. 22."},
    };
    std::string json = R"({"patcher": {"fileversion": 1, "boxes": [)";
    for (size_t i = 0; i < std::size(cases); ++i)
        json += std::string(i ? "," : "") + R"({"box": {"ruvclass": "newobj", "id": "obj-)" +
                std::to_string(i + 1) + R"(", "text": "savetest_node", )" + cases[i].keys + "}}";
    json += "]}}";
    ruvtest::write_file(folder / "values.json", json);
    std::string first;
    for (int round = 0; round < 2; ++round) {
        jpatcher *p = open("values.json");
        ASSERT_NE(p, nullptr);
        for (size_t i = 0; i < std::size(cases); ++i) {
            object *b = jpatcher_getboxfromid(p, S(("obj-" + std::to_string(i + 1)).c_str()));
            ASSERT_NE(b, nullptr) << i;
            long ac = 0;
            atom *av = nullptr;
            ASSERT_EQ(object_attr_getvalueof(b, S(cases[i].attribute), &ac, &av), 0) << cases[i].keys;
            EXPECT_EQ(ruvtest::atoms_text(ac, av), cases[i].value) << cases[i].keys << ", round " << round;
            sysmem_freeptr(av);
        }
        if (round == 0) {
            first = text_of(p);
            ASSERT_EQ(jpatcher_saveto(p, nullptr, "values.json", path, 0), 0);
        } else {
            EXPECT_EQ(text_of(p), first) << "saved again as it was read";
        }
        object_free(p);
    }
}

// A document written by hand or by a later version holds keys this one does not know:
// in the patcher, in its boxes of every kind (an object box, a box class of its own, a
// box holding a subpatcher) and in that subpatcher's own entries. Each comes back from
// a save with its value, once, and the box keeps them when it is made again from its
// saved form (a paste, an undo). Keys that are the box's or the patcher's own are
// not held back over what they write: a text that fits one line writes no
// "linecount", a box taken out of the presentation no "presentation_rect".
TEST_F(SaveTest, KeysThisVersionDoesNotReadComeBackFromASave)
{
    const char *kLater = R"({"patcher": {"fileversion": 1, "later_layout": {"columns": 3, "name": "wide"},
        "boxes": [
        {"box": {"ruvclass": "newobj", "id": "obj-1", "text": "savetest_node", "patching_rect": [10, 10, 80, 22],
                 "later_tag": [1, "two", 3.5], "linecount": 3}},
        {"box": {"ruvclass": "testbox", "id": "obj-2", "patching_rect": [10, 60, 80, 22], "later_note": "kept",
                 "presentation": 1, "presentation_rect": [5, 6, 70, 20]}},
        {"box": {"ruvclass": "testsub", "id": "obj-3", "patching_rect": [200, 10, 50, 20], "later_flag": 1,
                 "patchers": [{"patcher": {"later_inner": "deep", "boxes": [
                    {"box": {"ruvclass": "testbox", "id": "obj-1", "later_inner_box": [7]}}]}}]}}],
        "lines": []}})";
    ruvtest::write_file(folder / "later.json", kLater);
    jpatcher *p = open("later.json");
    ASSERT_NE(p, nullptr);
    object_attr_setlong(jpatcher_getboxfromid(p, S("obj-2")), S("presentation"), 0);
    ASSERT_EQ(jpatcher_saveto(p, nullptr, "later.json", path, 0), 0);
    object_free(p);
    const std::string saved = ruvtest::read_file(folder / "later.json");

    dictionary *doc = patcher_test::parse(saved.c_str());
    ASSERT_NE(doc, nullptr);
    object *pd = nullptr;
    ASSERT_EQ(dictionary_getdictionary(doc, S("patcher"), &pd), 0);
    auto box = [](object *patcher, long i) -> dictionary * {
        long ac = 0;
        atom *av = nullptr;
        object *b = nullptr;
        if (dictionary_getatoms(reinterpret_cast<dictionary *>(patcher), S("boxes"), &ac, &av) != 0 || i >= ac ||
            dictionary_getdictionary(static_cast<dictionary *>(atom_getobj(av + i)), S("box"), &b) != 0)
            return nullptr;
        return reinterpret_cast<dictionary *>(b);
    };
    auto value = [](dictionary *d, const char *key) -> std::string {
        if (!d) return "(no entry)";
        if (dictionary_entryisdictionary(d, S(key))) {
            object *sub = nullptr;
            dictionary_getdictionary(d, S(key), &sub);
            std::string text;
            for (const std::string &k : patcher_test::keys_of(reinterpret_cast<dictionary *>(sub))) {
                long ac = 0;
                atom *av = nullptr;
                dictionary_getatoms(reinterpret_cast<dictionary *>(sub), S(k.c_str()), &ac, &av);
                text += k + "=" + ruvtest::atoms_text(ac, av) + ";";
            }
            return text;
        }
        long ac = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(d, S(key), &ac, &av) != 0) return "(missing)";
        return ruvtest::atoms_text(ac, av);
    };
    object *sub = nullptr;
    if (dictionary *holder = box(pd, 2)) {
        long ac = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(holder, S("patchers"), &ac, &av) == 0 && ac == 1)
            dictionary_getdictionary(static_cast<dictionary *>(atom_getobj(av)), S("patcher"), &sub);
    }
    ASSERT_NE(sub, nullptr) << saved;
    struct Case {
        dictionary *d;
        const char *key;
        const char *want;
    };
    const Case cases[] = {
        {reinterpret_cast<dictionary *>(pd), "later_layout", "columns=3;name=wide;"},
        {box(pd, 0), "later_tag", "1 two 3.5"},
        {box(pd, 0), "linecount", "(missing)"},
        {box(pd, 1), "later_note", "kept"},
        {box(pd, 1), "presentation_rect", "(missing)"},
        {box(pd, 2), "later_flag", "1"},
        {reinterpret_cast<dictionary *>(sub), "later_inner", "deep"},
        {box(sub, 0), "later_inner_box", "7"},
    };
    for (const Case &c : cases) EXPECT_EQ(value(c.d, c.key), c.want) << c.key << "\n" << saved;
    object_free(doc);
    for (const char *key : {"later_layout", "later_tag", "later_note", "later_flag", "later_inner"}) {
        const std::string quoted = std::string("\"") + key + "\"";
        EXPECT_EQ(saved.find(quoted), saved.rfind(quoted)) << key << " is written once";
    }

    // Opened and saved again: the same bytes.
    jpatcher *again = open("later.json");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(text_of(again), saved);

    // Made again from its saved form, a box keeps them too.
    dictionary *form = dictionary_new();
    jbox_appendtodictionary(reinterpret_cast<jbox *>(jpatcher_getboxfromid(again, S("obj-1"))), form);
    dictionary_deleteentry(form, S("id"));
    dictionary *entry = dictionary_new();
    dictionary_appenddictionary(entry, S("box"), reinterpret_cast<object *>(form));
    atom a, made{};
    atom_setobj(&a, entry);
    ASSERT_EQ(jpatcher_newobject(again, nullptr, 1, &a, &made), 0);
    object_free(entry);
    dictionary *copy = dictionary_new();
    jbox_appendtodictionary(static_cast<jbox *>(atom_getobj(&made)), copy);
    EXPECT_EQ(value(copy, "later_tag"), "1 two 3.5");
    object_free(copy);
    object_free(again);
}

// The text of a save is written while the boxes' and cords' forms are made, one at a
// time: it must be the JSON of the whole dictionary form, for the patcher a save
// begins at and for a subpatcher saved within it.
TEST_F(SaveTest, TheDocumentTextIsTheJsonOfTheDictionaryForm)
{
    jpatcher *p = open("doc.json");
    ASSERT_NE(p, nullptr);
    jpatcher *sub = jpatcher_subpatcherfrombox_withindex(jpatcher_getboxfromid(p, S("obj-4")), 0);
    ASSERT_NE(sub, nullptr);
    for (jpatcher *x : {p, sub}) {
        dictionary *d = dictionary_new();
        ASSERT_EQ(jpatcher_appendtodictionary(x, d), 0);
        jsonwriter *w = jsonwriter_new();
        ASSERT_EQ(jsonwriter_writedictionary(w, d), 0);
        char **h = nullptr;
        ASSERT_EQ(jsonwriter_getoutput(w, &h), 0);
        const std::string whole(*h, static_cast<size_t>(jsonwriter_getlength(w)));
        object_free(w);
        object_free(d);
        EXPECT_EQ(text_of(x), whole) << (x == p ? "the patcher" : "the subpatcher");
        if (x == p) {
            EXPECT_NE(whole.find("\"patchline\""), std::string::npos) << "cords are in it";
        }
    }
    object_free(p);
}

// Setting "dirty" to 0 takes the document as it stands for the saved one: the
// edits made so far no longer count, the next one does.
TEST_F(SaveTest, DirtyZeroMarksTheDocumentAsSavedUntilTheNextEdit)
{
    jpatcher *p = open("doc.json");
    ASSERT_NE(p, nullptr);
    auto *c = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(p)));
    const auto edit = [&] {
        jpatchercontroller_begintransaction(c, "edit");
        undoable_command_add_do_invocation(
            jpatchercontroller_currentcommand(c),
            invocation_new(reinterpret_cast<object *>(p), S("redraw"), 0, nullptr), nullptr, nullptr);
        jpatchercontroller_endtransaction(c);
    };
    edit();
    ASSERT_EQ(jpatcher_getdirty(p), 1);
    object_attr_setchar(p, S("dirty"), 0);
    EXPECT_EQ(jpatcher_getdirty(p), 0);
    EXPECT_EQ(object_attr_getlong(p, S("dirty")), 0);
    edit();
    EXPECT_EQ(jpatcher_getdirty(p), 1);
    // The messages a patch sends: "clean" as setting it to 0; "dirty" keeps the edits.
    typedmess(p, S("dirty"), 0, nullptr);
    EXPECT_EQ(jpatcher_getdirty(p), 1);
    typedmess(p, S("clean"), 0, nullptr);
    EXPECT_EQ(jpatcher_getdirty(p), 0);
    object_free(p);
}

TEST_F(SaveTest, ASaveMarksTheTreeCleanKeepsPermissionsAndTellsTheViews)
{
    fs::permissions(folder / "doc.json",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    jpatcher *p = open("doc.json");
    ASSERT_NE(p, nullptr);
    object *view = patcher_test::recordingview_new(1);
    jpatcher_linkview(p, view);
    jpatcher *sub = jpatcher_subpatcherfrombox_withindex(jpatcher_getboxfromid(p, S("obj-4")), 0);
    ASSERT_NE(sub, nullptr);
    // An edit in the subpatcher makes the document dirty.
    auto *c =
        reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(sub)));
    jpatchercontroller_begintransaction(c, "edit");
    atom a;
    atom_setlong(&a, 1);
    undoable_command_add_do_invocation(
        jpatchercontroller_currentcommand(c),
        invocation_new(reinterpret_cast<object *>(sub), S("redraw"), 0, nullptr), nullptr, nullptr);
    jpatchercontroller_endtransaction(c);
    EXPECT_EQ(jpatcher_getdirty(p), 1);
    EXPECT_EQ(object_attr_getlong(p, S("dirty")), 1);

    patcher_test::recordingview_notices(view).clear();
    // A subpatcher asked to save its file saves the patcher that holds it.
    ASSERT_EQ(jpatcher_saveto(sub, nullptr, "doc.json", path, 1), 0);
    EXPECT_EQ(jpatcher_getdirty(p), 0);
    EXPECT_EQ(jpatcher_getdirty(sub), 0);
    size_t dirty = 0;
    for (const auto &n : patcher_test::recordingview_notices(view)) dirty += n.what == "dirty";
    EXPECT_GE(dirty, 1u);
    EXPECT_EQ(fs::status(folder / "doc.json").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    dictionary *d = nullptr;
    ASSERT_EQ(dictionary_read("doc.json", path, &d), 0);
    EXPECT_NE(patcher_test::keys_of(d), std::vector<std::string>{}) << "whole document, not the subpatcher";
    object *pd = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, S("patcher"), &pd), 0);
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(reinterpret_cast<dictionary *>(pd), S("boxes"), &ac, &av), 0);
    EXPECT_EQ(ac, 4);
    object_free(d);

    // Undoing the edit after the save makes the document dirty again.
    jpatchercontroller_undo(c);
    EXPECT_EQ(jpatcher_getdirty(p), 1);
    jpatcher_unlinkview(p, view);
    object_free(view);
    object_free(p);
}

TEST_F(SaveTest, ASaveCopyUnderAnotherNameRenamesATopLevelPatcher)
{
    jpatcher *p = open("doc.json");
    ASSERT_NE(p, nullptr);
    // Opened or saved, the document's name is its file's without the suffix.
    EXPECT_STREQ(jpatcher_get_name(reinterpret_cast<object *>(p))->name, "doc");
    EXPECT_EQ(jpatcher_get_filename(reinterpret_cast<object *>(p)), S("doc.json"));
    object *view = patcher_test::recordingview_new(1);
    jpatcher_linkview(p, view);
    patcher_test::recordingview_notices(view).clear();
    ASSERT_EQ(jpatcher_saveto(p, nullptr, "copy.json", path, 0), 0);
    EXPECT_EQ(jpatcher_get_filename(reinterpret_cast<object *>(p)), S("copy.json"));
    // The window shows the document's new name, not the one it was opened or made under.
    EXPECT_STREQ(jpatcher_get_name(reinterpret_cast<object *>(p))->name, "copy");
    size_t titles = 0;
    for (const auto &n : patcher_test::recordingview_notices(view)) titles += n.what == "title";
    EXPECT_GE(titles, 1u) << "the views hear of the new title";
    EXPECT_EQ(ruvtest::read_file(folder / "doc.json"), kDocument) << "the old file is left alone";
    EXPECT_EQ(jpatcher_getfiletype(p), S("JSON"));
    jpatcher_unlinkview(p, view);
    object_free(view);
    object_free(p);
}

TEST_F(SaveTest, FailedSavesKeepTheOldFileAndSaySo)
{
    jpatcher *p = open("doc.json");
    ASSERT_NE(p, nullptr);
    // Into a folder that is gone.
    const fs::path gone = folder / "gone";
    fs::create_directory(gone);
    const short goneid = ruvtest::folder_id(gone);
    fs::remove(gone);
    {
        ConsoleCapture cap;
        EXPECT_NE(jpatcher_saveto(p, nullptr, "doc.json", goneid, 0), 0);
        ASSERT_FALSE(cap.texts().empty());
        EXPECT_EQ(cap.texts().back(), "jpatcher_saveto: error 2 writing doc.json");
    }
    EXPECT_EQ(jpatcher_get_filename(reinterpret_cast<object *>(p)), S("doc.json"));

    // A device document: its format is not built here.
    object_obex_store(p, S("##vrvd##"), nullptr);
    {
        ConsoleCapture cap;
        EXPECT_EQ(jpatcher_saveto(p, nullptr, "doc.json", path, 0), -1);
        EXPECT_EQ(cap.texts(),
                  std::vector<std::string>{"jpatcher_saveto: device documents cannot be saved here"});
    }
    EXPECT_EQ(jpatcher_getfiletype(p), S("vrvd"));
    object_obex_chuck(p, S("##vrvd##"));

    // Beyond the file-size limit of the process.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    auto previous = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 512;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    long err = 0;
    std::vector<std::string> lines;
    {
        ConsoleCapture cap;
        err = jpatcher_saveto(p, nullptr, "doc.json", path, 0);
        lines = cap.texts();
    }
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, previous);
    EXPECT_EQ(err, EFBIG);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "jpatcher_saveto: error 27 writing doc.json");
    EXPECT_EQ(ruvtest::read_file(folder / "doc.json"), kDocument);
    EXPECT_TRUE(leftovers().empty()) << "the temporary file is removed";
    object_free(p);
}

// A process killed while it saves leaves the old document or the new one, whole.
TEST_F(SaveTest, AProcessKilledMidSaveLeavesAWholeDocument)
{
    jpatcher *small = open("doc.json");
    ASSERT_NE(small, nullptr);
    std::string big = R"({"patcher": {"boxes": [)";
    for (int i = 1; i <= 3000; ++i)
        big += (i > 1 ? "," : "") +
               std::string(R"({"box": {"ruvclass": "newobj", "text": "savetest_node", "id": "obj-)") +
               std::to_string(i) + R"("}})";
    big += "]}}";
    ruvtest::write_file(folder / "big.json", big);
    jpatcher *large = open("big.json");
    ASSERT_NE(large, nullptr);
    const std::string a = text_of(small), b = text_of(large);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    ASSERT_EQ(jpatcher_saveto(small, nullptr, "target.json", path, 0), 0);

    // Killed by the system halfway through writing the larger document.
    {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            signal(SIGXFSZ, SIG_DFL);
            rlimit half{};
            getrlimit(RLIMIT_FSIZE, &half);
            half.rlim_cur = static_cast<rlim_t>(b.size() / 2);
            setrlimit(RLIMIT_FSIZE, &half);
            jpatcher_saveto(large, nullptr, "target.json", path, 0);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the save was not cut off";
        EXPECT_EQ(ruvtest::read_file(folder / "target.json"), a);
    }
    // Killed at moments the test does not choose.
    for (int delay_ms : {3, 11, 29, 53}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0; i < 400; ++i)
                jpatcher_saveto(i % 2 ? small : large, nullptr, "target.json", path, 0);
            _exit(0);
        }
        usleep(static_cast<useconds_t>(delay_ms) * 1000);
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        const std::string now = ruvtest::read_file(folder / "target.json");
        EXPECT_TRUE(now == a || now == b) << "after " << delay_ms << " ms: " << now.size() << " bytes";
    }
    object_free(small);
    object_free(large);
}

}  // namespace
