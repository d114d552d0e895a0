// The snapshot list of a patcher with parameters: taking, replacing, adding,
// restoring, deleting, moving, renaming and proposing names; "snapshotvalid" across
// parameter changes and restores; saving and loading with the initial restore; edits
// a person asked for going through undo and redo; file snapshots written, exported,
// imported and kept through undo; every snapshot exported into a folder and files
// imported as new snapshots through the file dialogs; the console texts of refused
// requests; a restore giving the snapshots of objects inside back and telling the
// boxes, as loading does; and the list of a top-level patcher only, hearing its
// subpatchers' parameters, with the snapshot keys a subpatcher read saved as they were.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "console_capture.h"
#include "kept_thread.h"
#include "parameter_fixture.h"
#include "ruv/dialogs.h"
#include "ruv/eventcontext.h"
#include "ruv/jpatcher_snapshots.h"
#include "ruv/path.h"
#include "ruv/qelem.h"
#include "ruv/snapshot.h"
#include "test_files.h"
#include "test_json.h"

namespace paramtest {

namespace {

struct Folder {
    std::string native;
    Folder()
    {
        char tmpl[] = "/tmp/ruvsnaplistXXXXXX";
        native = mkdtemp(tmpl);
    }
    ~Folder() { std::system(("rm -rf '" + native + "'").c_str()); }
    std::string file(const char *name) const { return native + "/" + name; }
    bool exists(const char *name) const { return access(file(name).c_str(), F_OK) == 0; }
};

dictionary *sub(dictionary *d, const char *key)
{
    object *o = nullptr;
    return d && dictionary_getdictionary(d, S(key), &o) == 0 ? reinterpret_cast<dictionary *>(o) : nullptr;
}

}  // namespace

class SnapshotList : public ParamPatcher {
protected:
    void SetUp() override
    {
        ParamPatcher::SetUp();
        fileformat_init();
        gain_ = named("gain");
        ASSERT_NE(gain_, nullptr);
    }
    object *named(const char *name)
    {
        object *b = box("@parameter_enable 1");
        if (!b) return nullptr;
        rename(b, name);
        make_number(b, PARAM_TYPE_FLOAT);
        return b;
    }
    object *P() const { return reinterpret_cast<object *>(patcher_); }
    void set(double v) { object_parameter_value_set(owner(gain_), 1, nullptr, &v, 1); }
    double gain() const { return reinterpret_cast<Valued *>(jbox_get_object(gain_))->value; }
    void send(const char *msg, std::vector<atom> args = {})
    {
        typedmess(P(), S(msg), static_cast<long>(args.size()), args.empty() ? nullptr : args.data());
    }
    static atom L(long v)
    {
        atom a;
        atom_setlong(&a, v);
        return a;
    }
    static atom Y(const char *s)
    {
        atom a;
        atom_setsym(&a, S(s));
        return a;
    }
    long num() { return reinterpret_cast<intptr_t>(object_method(P(), S("getnumsnapshots"))); }
    long current() { return reinterpret_cast<intptr_t>(object_method(P(), S("getcurrentsnapshot"))); }
    std::string name(long i)
    {
        return static_cast<symbol *>(object_method(P(), S("getsnapshotname"), reinterpret_cast<void *>(i)))
            ->name;
    }
    char valid() { return object_attr_getchar(P(), S("snapshotvalid")); }
    snapshotlist *list() { return snapshotlist_get(P()); }
    // A new list for the patcher, made as a snapshot object makes its own; its
    // snapshot starts valid.
    void remake_list()
    {
        symbol *types[] = {S("patcher"), S("list")};
        snapshotlist *before = list();
        ASSERT_NE(snapshotlist_setup(P(), S("snapshotlist"), S("jpatcher"), 2, types, nullptr, 0), nullptr);
        ASSERT_NE(list(), before);
        EXPECT_EQ(valid(), 1);
    }
    object *gain_ = nullptr;
};

// The list's two attributes on its patcher carry what the inspector shows of them:
// their category, style, label and default (the number 1, which a reset to the
// default gives back), whether they are saved and snapshotted, and the validity flag
// hidden.
TEST_F(SnapshotList, ItsAttributesOnThePatcherCarryTheirDescriptions)
{
    struct Case {
        const char *attr, *attrattr;
        short type;
        const char *text;
        atom_long value;
    };
    const Case cases[] = {
        {"autosave", "snapshot", atomtype_long, nullptr, 1},
        {"autosave", "category", atomtype_sym, "Snapshot", 0},
        {"autosave", "style", atomtype_sym, "onoff", 0},
        {"autosave", "label", atomtype_sym, "Autosave snapshot", 0},
        {"autosave", "default", atomtype_long, nullptr, 1},
        {"autosave", "save", atomtype_long, nullptr, 1},
        {"snapshotvalid", "snapshot", atomtype_long, nullptr, 1},
        {"snapshotvalid", "default", atomtype_long, nullptr, 1},
        {"snapshotvalid", "invisible", atomtype_long, nullptr, 1},
    };
    for (bool remade : {false, true}) {
        if (remade) remake_list();
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.attr) + " " + c.attrattr + (remade ? " (list made again)" : ""));
            long ac = 0;
            atom *av = nullptr;
            ASSERT_EQ(object_attr_attr_getvalueof(P(), S(c.attr), S(c.attrattr), &ac, &av), RUV_ERR_NONE);
            ASSERT_EQ(ac, 1);
            EXPECT_EQ(av[0].type, c.type);
            if (c.type == atomtype_sym)
                EXPECT_STREQ(atom_getsym(av)->name, c.text);
            else
                EXPECT_EQ(atom_getlong(av), c.value);
            sysmem_freeptr(av);
        }
        EXPECT_EQ(object_attr_attr_get(P(), S("snapshotvalid"), S("label")), nullptr);
    }
}

TEST_F(SnapshotList, TakeReplaceAddAndRestore)
{
    EXPECT_EQ(num(), 0);
    EXPECT_EQ(current(), -1);
    set(0.2);
    send("snapshot");
    EXPECT_EQ(num(), 1);
    EXPECT_EQ(current(), 0);
    EXPECT_EQ(valid(), 1);
    EXPECT_EQ(name(0), jpatcher_get_name(P())->name);

    set(0.7);
    EXPECT_EQ(valid(), 0);
    send("addsnapshot", {L(99), Y("Loud")});
    EXPECT_EQ(num(), 2);
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(name(1), "Loud");
    EXPECT_EQ(valid(), 1);

    send("restore", {L(0)});
    EXPECT_DOUBLE_EQ(gain(), 0.2);
    EXPECT_EQ(current(), 0);
    EXPECT_EQ(valid(), 1);

    // "snapshot" on the current position replaces it, under its old name.
    set(0.4);
    send("snapshot");
    EXPECT_EQ(num(), 2);
    set(0.9);
    send("restore");
    EXPECT_DOUBLE_EQ(gain(), 0.4);
    send("restore", {L(1)});
    EXPECT_DOUBLE_EQ(gain(), 0.7);
    EXPECT_FALSE(object_method(P(), S("getembedsnapshot"), reinterpret_cast<void *>(5)));
    EXPECT_EQ(name(7), "");
}

// A parameter keeps its patcher's list between values: a list made for the patcher
// after a value is the one the next value makes invalid.
TEST_F(SnapshotList, AListMadeAfterAValueHearsTheNextValue)
{
    set(0.2);
    send("snapshot");
    EXPECT_EQ(valid(), 1);
    set(0.3);
    EXPECT_EQ(valid(), 0);
    ASSERT_NO_FATAL_FAILURE(remake_list());
    set(0.4);
    EXPECT_EQ(valid(), 0);
}

// Values set on another thread make the snapshot invalid on the main thread: those set
// while one devalidation waits share it, and a value set after it ran asks again.
TEST_F(SnapshotList, ValuesFromAnotherThreadDevalidateOnTheMainThread)
{
    set(0.2);
    send("snapshot");
    ASSERT_EQ(valid(), 1);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::thread([&] {
            for (int i = 0; i < 3; ++i) set(0.3 + 0.1 * i);
        }).join();
        EXPECT_EQ(valid(), 1) << "not before the main thread's queue runs";
        sched_dequeue();
        EXPECT_EQ(valid(), 0);
        send("restore", {L(0)});
        EXPECT_DOUBLE_EQ(gain(), 0.2);
        EXPECT_EQ(valid(), 1);
    }
}

// A thread keeps the list it told between values: a list made for the patcher after
// one value is the one its next value makes invalid.
TEST_F(SnapshotList, AThreadSendingValuesHearsAListMadeBetweenThem)
{
    KeptThread other;
    set(0.2);
    send("snapshot");
    other.run([&] { set(0.3); });
    sched_dequeue();
    EXPECT_EQ(valid(), 0);
    ASSERT_NO_FATAL_FAILURE(remake_list());
    other.run([&] { set(0.4); });
    sched_dequeue();
    EXPECT_EQ(valid(), 0);
}

TEST_F(SnapshotList, DeleteMoveRenameKeepTheCurrentContainer)
{
    for (const char *n : {"a", "b", "c"}) send("addsnapshot", {L(99), Y(n)});
    ASSERT_EQ(num(), 3);
    EXPECT_EQ(current(), 2);
    send("deletesnapshot", {L(1)});
    EXPECT_EQ(num(), 2);
    EXPECT_EQ(current(), 1);
    EXPECT_EQ(name(1), "c");
    send("deletesnapshot", {L(1)});  // the current one
    EXPECT_EQ(current(), 0);
    send("deletesnapshot", {L(5)});  // outside: nothing
    EXPECT_EQ(num(), 1);
    send("deletesnapshot", {L(0)});
    EXPECT_EQ(num(), 0);
    EXPECT_EQ(current(), 0);

    for (const char *n : {"a", "b", "c"}) send("addsnapshot", {L(99), Y(n)});
    send("deletesnapshot", {L(0), L(5)});
    EXPECT_EQ(current(), 1);

    // Moving keeps the current snapshot current; renaming changes only the name.
    object_method(P(), S("setcurrentsnapshot"), reinterpret_cast<void *>(0));
    EXPECT_EQ(name(0), "b");
    send("movesnapshot", {L(0), L(1)});
    EXPECT_EQ(name(0), "c");
    EXPECT_EQ(name(1), "b");
    EXPECT_EQ(current(), 1);
    send("movesnapshot", {L(0), L(9)});  // past the end: nothing
    EXPECT_EQ(name(0), "c");
    send("setsnapshotname", {L(0), Y("Mix")});
    send("setsnapshotname", {L(1), Y("Mix[1]")});
    EXPECT_EQ(name(0), "Mix");
    auto propose = [&](long p) {
        return std::string(
            static_cast<symbol *>(object_method(P(), S("proposename"), reinterpret_cast<void *>(p)))->name);
    };
    EXPECT_EQ(propose(0), "Mix[2]");
    EXPECT_EQ(propose(1), "Mix[2]");
    EXPECT_EQ(propose(-1), jpatcher_get_name(P())->name);
}

TEST_F(SnapshotList, SavedWithThePatcherAndRestoredOnceAfterLoading)
{
    dictionary *empty = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary(patcher_, empty), 0);
    EXPECT_TRUE(dictionary_hasentry(sub(empty, "patcher"), S("autosave")));
    EXPECT_FALSE(dictionary_hasentry(sub(empty, "patcher"), S("snapshot")));
    object_free(empty);

    set(0.3);
    send("addsnapshot", {L(99), Y("Soft")});
    set(0.8);
    send("addsnapshot", {L(99), Y("Hard")});
    send("restore", {L(0)});
    set(0.5);  // the patcher is saved away from its current snapshot

    dictionary *d = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary(patcher_, d), 0);
    dictionary *pd = sub(d, "patcher");
    dictionary *saved = sub(pd, "snapshot");
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(snapshot_gettype(saved), S("list"));
    EXPECT_EQ(snapshot_getname(saved), S("snapshotlist"));
    dictionary *list = sub(saved, "snapshotlist");
    atom_long cur = -1;
    dictionary_getlong(list, S("current_snapshot"), &cur);
    EXPECT_EQ(cur, 0);

    auto *again = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    ASSERT_NE(again, nullptr);
    eventcontext_begin(EVENTCONTEXT_CLASS_LOADING, 0, nullptr, reinterpret_cast<object *>(again));
    jpatcher_fromdictionary(again, pd);
    eventcontext_end();
    // The list is read when a patcher is made from its dictionary.
    object_free(again);
    atom a;
    atom_setobj(&a, d);
    auto *loaded = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    ASSERT_NE(loaded, nullptr);
    object *lp = reinterpret_cast<object *>(loaded);
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(lp, S("getnumsnapshots"))), 2);
    EXPECT_EQ(std::string(
                  static_cast<symbol *>(object_method(lp, S("getsnapshotname"), reinterpret_cast<void *>(1)))
                      ->name),
              "Hard");
    jpatcher_loadbang(loaded);
    object *restored = jpatcher_getboxfromid(loaded, S("obj-1"));
    ASSERT_NE(restored, nullptr);
    EXPECT_DOUBLE_EQ(reinterpret_cast<Valued *>(jbox_get_object(restored))->value, 0.3);
    EXPECT_EQ(object_attr_getchar(lp, S("snapshotvalid")), 1);
    object_free(loaded);
    object_free(d);
}

// Every saved top-level patcher says whether it autosaves, also one read from an older
// document without the entry (read as off); a subpatcher, which keeps no snapshot list,
// writes none when it read none.
TEST_F(SnapshotList, EverySavedPatcherWritesAutosaveAndOlderDocumentsWithoutItReadAsOff)
{
    struct Case {
        const char *top;  // the top patcher's entry, or none
        long top_saved;   // what the top patcher saves
    };
    for (const Case &c : {Case{"", 0}, Case{R"("autosave": 1, )", 1}, Case{R"("autosave": 0, )", 0}}) {
        SCOPED_TRACE(c.top);
        const std::string json = std::string(R"({"patcher": {)") + c.top + R"("boxes": [
            {"box": {"id": "obj-1", "ruvclass": "newobj", "text": "p inner", "patching_rect": [20, 20, 60, 22],
                     "patcher": {"boxes": []}}}]}})";
        dictionary *doc = ruvtest::dictionary_from_json(json.c_str());
        ASSERT_NE(doc, nullptr);
        atom a;
        atom_setobj(&a, doc);
        auto *loaded = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
        object_free(doc);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(object_attr_getchar(loaded, S("autosave")), c.top_saved);
        dictionary *saved = dictionary_new();
        ASSERT_EQ(jpatcher_appendtodictionary(loaded, saved), 0);
        dictionary *top = sub(saved, "patcher");
        atom_long v = -1;
        EXPECT_EQ(dictionary_getlong(top, S("autosave"), &v), RUV_ERR_NONE);
        EXPECT_EQ(v, c.top_saved);
        long n = 0;
        atom *boxes = nullptr;
        ASSERT_EQ(dictionary_getatoms(top, S("boxes"), &n, &boxes), RUV_ERR_NONE);
        ASSERT_EQ(n, 1);
        dictionary *inner = sub(sub(static_cast<dictionary *>(atom_getobj(boxes)), "box"), "patcher");
        EXPECT_FALSE(dictionary_hasentry(inner, S("autosave")));
        object_free(saved);
        object_free(loaded);
    }
}

TEST_F(SnapshotList, ARequestFromTheUserInterfaceIsOneUndoStep)
{
    auto *c = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(P()));
    ASSERT_NE(c, nullptr);
    auto asked = [&](const char *msg, std::vector<atom> args) {
        eventcontext_begin(EVENTCONTEXT_CLASS_UI, 772, nullptr, P());
        send(msg, std::move(args));
        eventcontext_end();
    };
    set(0.1);
    asked("addsnapshot", {L(99), Y("One")});
    ASSERT_EQ(num(), 1);
    ASSERT_TRUE(jpatchercontroller_canundo(c));
    EXPECT_EQ(jpatchercontroller_topundocategory(c), S("snapshotlist"));
    jpatchercontroller_undo(c);
    EXPECT_EQ(num(), 0);
    jpatchercontroller_redo(c);
    ASSERT_EQ(num(), 1);
    EXPECT_EQ(name(0), "One");

    asked("setsnapshotname", {L(0), Y("Renamed")});
    EXPECT_EQ(name(0), "Renamed");
    jpatchercontroller_undo(c);
    EXPECT_EQ(name(0), "One");

    asked("deletesnapshot", {L(0)});
    EXPECT_EQ(num(), 0);
    jpatchercontroller_undo(c);
    ASSERT_EQ(num(), 1);
    set(0.6);
    send("restore", {L(0)});
    EXPECT_DOUBLE_EQ(gain(), 0.1);

    // Without the context, nothing is recorded.
    const int64_t top = jpatchercontroller_topserialnumber(c);
    send("addsnapshot", {L(99), Y("Quiet")});
    EXPECT_EQ(jpatchercontroller_topserialnumber(c), top);
}

TEST_F(SnapshotList, FileSnapshotsAreWrittenAndSurviveUndoUntilTheListGoes)
{
    Folder folder;
    auto *c = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(P()));
    set(0.35);
    const std::string path = folder.file("take.ruvsnap");
    eventcontext_begin(EVENTCONTEXT_CLASS_UI, 772, nullptr, P());
    send("addsnapshot", {Y(path.c_str())});
    eventcontext_end();
    ASSERT_EQ(num(), 1);
    EXPECT_EQ(name(0), "take");
    EXPECT_TRUE(folder.exists("take.ruvsnap"));
    EXPECT_FALSE(object_method(P(), S("getembedsnapshot"), reinterpret_cast<void *>(0)));

    jpatchercontroller_undo(c);
    EXPECT_EQ(num(), 0);
    EXPECT_TRUE(folder.exists("take.ruvsnap"));  // kept for a redo
    jpatchercontroller_redo(c);
    ASSERT_EQ(num(), 1);
    set(0.9);
    send("restore", {L(0)});
    EXPECT_DOUBLE_EQ(gain(), 0.35);

    // Undone again, the file goes with the list that wrote it.
    jpatchercontroller_undo(c);
    object_free(patcher_);
    patcher_ = nullptr;
    EXPECT_FALSE(folder.exists("take.ruvsnap"));
}

TEST_F(SnapshotList, ExportAndImport)
{
    Folder folder;
    set(0.45);
    send("addsnapshot", {L(99), Y("Keep")});
    const std::string out = folder.file("kept.ruvsnap");
    send("exportsnapshot", {L(0), Y(out.c_str())});
    ASSERT_TRUE(folder.exists("kept.ruvsnap"));
    EXPECT_EQ(num(), 1);

    set(0.05);
    send("importsnapshot", {Y(out.c_str())});
    ASSERT_EQ(num(), 2);
    EXPECT_EQ(current(), 1);
    send("restore", {L(1)});
    EXPECT_DOUBLE_EQ(gain(), 0.45);
    // The same file again replaces its own container.
    send("importsnapshot", {Y(out.c_str())});
    EXPECT_EQ(num(), 2);

    // An imported file is never deleted by the list.
    send("deletesnapshot", {L(1)});
    EXPECT_TRUE(folder.exists("kept.ruvsnap"));

    ConsoleCapture cap;
    send("exportsnapshot", {Y("nothing")});
    send("importsnapshot", {Y("/no/such/file.ruvsnap")});
    send("restore", {L(0), Y("/no/such/other.ruvsnap")});
    EXPECT_EQ(cap.texts(1), (std::vector<std::string>{"No valid snapshot position given.",
                                                      "could not read snapshot: /no/such/file.ruvsnap",
                                                      "could not read snapshot: /no/such/other.ruvsnap"}));
}

TEST_F(SnapshotList, AFileThatCannotBeWrittenStaysInTheDocument)
{
    Folder folder;
    // A folder where the file would go, and a folder that is not there.
    ASSERT_EQ(mkdir(folder.file("taken.ruvsnap").c_str(), 0700), 0);
    const std::string paths[] = {folder.file("taken.ruvsnap"), "/no/such/folder/take.ruvsnap"};
    long n = 0;
    for (const std::string &path : paths) {
        SCOPED_TRACE(path);
        set(0.55);
        ConsoleCapture cap;
        send("addsnapshot", {Y(path.c_str())});
        ASSERT_EQ(num(), ++n);
        EXPECT_TRUE(object_method(P(), S("getembedsnapshot"), reinterpret_cast<void *>(n - 1)));
        EXPECT_EQ(cap.texts(1).size(), 1u);
        set(0.1);
        send("restore", {L(n - 1)});
        EXPECT_DOUBLE_EQ(gain(), 0.55);
    }
}

namespace {

// "ptrestorer": a value-holding box whose setvalueof asks its patcher to restore again.
struct Restorer {
    object ob;
    void *obex;
    double value;
};
ruvclass *g_restorer = nullptr;
object *g_restore_target = nullptr;

ruvclass *restorer_class()
{
    if (g_restorer) return g_restorer;
    ruvclass *c = class_new(
        "ptrestorer", reinterpret_cast<method>(+[](symbol *, long argc, atom *argv) -> void * {
            auto *x = static_cast<Restorer *>(object_alloc(g_restorer));
            if (x) attr_args_process(x, static_cast<short>(argc), argv);
            return x;
        }),
        reinterpret_cast<method>(+[](Restorer *x) { object_parameter_free(reinterpret_cast<object *>(x)); }),
        sizeof(Restorer), nullptr, atomtype_gimme, 0);
    class_obexoffset_set(c, offsetof(Restorer, obex));
    class_addmethod(c, reinterpret_cast<method>(+[](Restorer *x, long *ac, atom **av) -> long {
                        char alloc = 0;
                        if (atom_alloc_array(1, ac, av, &alloc) != 0) return -1;
                        atom_setfloat(*av, x->value);
                        return 0;
                    }),
                    "getvalueof", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(+[](Restorer *x, long ac, atom *av) -> long {
                        if (ac > 0) x->value = atom_getfloat(av);
                        if (object *p = g_restore_target) {
                            g_restore_target = nullptr;
                            typedmess(p, gensym("restore"), 0, nullptr);
                        }
                        return 0;
                    }),
                    "setvalueof", atomtype_cant, 0);
    class_register(gensym("box"), c);
    g_restorer = c;
    return c;
}

}  // namespace

namespace {

// What the file dialogs answer: a folder, or a file in a folder; cancelled when empty.
struct Chosen {
    std::string folder;
    std::string file;
    int asked = 0;
};
Chosen g_chosen;

short choose_folder(const dialog_request *, short *path)
{
    ++g_chosen.asked;
    if (g_chosen.folder.empty()) return 1;
    *path = ruvtest::folder_id(g_chosen.folder);
    return 0;
}

short choose_file(const dialog_request *, char *name, short *path, long *type)
{
    ++g_chosen.asked;
    if (g_chosen.file.empty()) return 1;
    std::snprintf(name, MAX_FILENAME_CHARS, "%s", g_chosen.file.c_str());
    *path = ruvtest::folder_id(g_chosen.folder);
    *type = 0;
    return 0;
}

std::set<std::string> files_in(const std::string &folder)
{
    std::set<std::string> out;
    for (const auto &e : std::filesystem::directory_iterator(folder))
        out.insert(e.path().filename().string());
    return out;
}

}  // namespace

class SnapshotExchange : public SnapshotList {
protected:
    void SetUp() override
    {
        SnapshotList::SetUp();
        g_chosen = {};
        dialog_provider provider{choose_file, nullptr, choose_folder};
        dialog_setprovider(&provider);
    }
    void TearDown() override
    {
        dialog_setprovider(nullptr);
        SnapshotList::TearDown();
    }
    void add(const char *name, double value)
    {
        set(value);
        send("addsnapshot", {L(99), Y(name)});
    }
    // The value the snapshot at the row gives back.
    double restored(long row)
    {
        set(-1);
        send("restore", {L(row)});
        return gain();
    }
};

TEST_F(SnapshotExchange, ExportAllWritesOneFilePerSnapshotIntoTheChosenFolder)
{
    Folder out;
    {
        ConsoleCapture cap;
        g_chosen.folder = out.native;
        send("exportallsnapshots");
        EXPECT_EQ(cap.texts(1), std::vector<std::string>{"no snapshots to export"});
        EXPECT_EQ(g_chosen.asked, 0) << "no dialog for an empty list";
    }
    add("Soft", 0.1);
    add("in/out", 0.2);
    add("Soft", 0.3);
    add("..hidden", 0.4);
    // A file of the name one snapshot would take is never written over.
    ruvtest::write_file(out.file("in_out.ruvsnap"), "mine");

    g_chosen.folder.clear();
    send("exportallsnapshots");
    EXPECT_EQ(g_chosen.asked, 1);
    EXPECT_EQ(files_in(out.native), std::set<std::string>{"in_out.ruvsnap"}) << "cancelled: nothing written";

    g_chosen.folder = out.native;
    send("exportallsnapshots");
    const std::set<std::string> written = files_in(out.native);
    ASSERT_EQ(written.size(), 5u);
    EXPECT_TRUE(written.count("Soft.ruvsnap"));
    EXPECT_TRUE(written.count("hidden.ruvsnap")) << "no leading dots";
    EXPECT_EQ(ruvtest::read_file(out.file("in_out.ruvsnap")), "mine");
    EXPECT_EQ(num(), 4) << "exporting changes no list";

    // Each file restores its own snapshot once imported.
    std::vector<std::string> paths;
    for (const std::string &f : written)
        if (f != "in_out.ruvsnap") paths.push_back(out.file(f.c_str()));
    std::vector<atom> args;
    for (const std::string &p : paths) args.push_back(Y(p.c_str()));
    send("importsnapshots", args);
    ASSERT_EQ(num(), 8);
    std::vector<double> values;
    for (long row = 4; row < 8; ++row) values.push_back(restored(row));
    std::sort(values.begin(), values.end());
    const double expected[] = {0.1, 0.2, 0.3, 0.4};
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(values[i], expected[i], 1e-9) << i;

    // A folder given by name; a name that is no folder is refused.
    Folder other;
    send("exportallsnapshots", {Y(other.native.c_str())});
    EXPECT_EQ(files_in(other.native).size(), 8u);
    ConsoleCapture cap;
    send("exportallsnapshots", {Y("/no/such/folder")});
    send("exportallsnapshots", {Y(out.file("Soft.ruvsnap").c_str())});
    EXPECT_EQ(cap.texts(1),
              (std::vector<std::string>{
                  "could not export snapshots: /no/such/folder is no folder",
                  "could not export snapshots: " + out.file("Soft.ruvsnap") + " is no folder"}));
}

TEST_F(SnapshotExchange, ImportAddsEachFileAsANewSnapshotKeptInTheDocument)
{
    Folder folder;
    add("Loud", 0.8);
    const std::string kept = folder.file("loud.ruvsnap");
    send("exportsnapshot", {L(0), Y(kept.c_str())});
    ASSERT_TRUE(folder.exists("loud.ruvsnap"));
    send("deletesnapshot", {L(0)});
    ASSERT_EQ(num(), 0);

    // Through the open dialog: cancelled, then chosen.
    g_chosen.folder = folder.native;
    send("importsnapshots");
    EXPECT_EQ(num(), 0);
    g_chosen.file = "loud.ruvsnap";
    send("importsnapshots");
    ASSERT_EQ(num(), 1);
    EXPECT_EQ(name(0), "Loud");
    EXPECT_EQ(current(), 0);
    EXPECT_TRUE(object_method(P(), S("getembedsnapshot"), reinterpret_cast<void *>(0)));
    // The same file twice, by name: two more snapshots, the last one current.
    send("importsnapshots", {Y(kept.c_str()), Y(kept.c_str())});
    ASSERT_EQ(num(), 3);
    EXPECT_EQ(current(), 2);
    // The file may go: the snapshots are the document's own.
    std::filesystem::remove(kept);
    for (long row = 0; row < 3; ++row) EXPECT_DOUBLE_EQ(restored(row), 0.8) << row;

    // Unreadable files are said by name and skipped; a good one beside them still comes in.
    Folder again;
    add("Again", 0.3);
    send("exportsnapshot", {L(3), Y(again.file("again.ruvsnap").c_str())});
    ruvtest::write_file(again.file("broken.ruvsnap"), "{\"snapshot\": ");
    const std::string broken = again.file("broken.ruvsnap"), good = again.file("again.ruvsnap");
    ConsoleCapture cap;
    send("importsnapshots", {Y(broken.c_str()), Y("/no/such/file.ruvsnap"), Y(good.c_str())});
    EXPECT_EQ(cap.texts(1),
              (std::vector<std::string>{
                  "dictionary_read: broken.ruvsnap: value expected for key 'snapshot': line=1, char=15, "
                  "text='...{\"snapshot\": '",
                  "could not read snapshot: " + broken, "could not read snapshot: /no/such/file.ruvsnap"}));
    ASSERT_EQ(num(), 5);
    EXPECT_EQ(name(4), "Again");
}

TEST_F(SnapshotExchange, AnImportAskedForByAPersonIsUndoable)
{
    Folder folder;
    add("Step", 0.6);
    const std::string file = folder.file("step.ruvsnap");
    send("exportsnapshot", {L(0), Y(file.c_str())});
    auto *c = reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(P()));
    ASSERT_NE(c, nullptr);
    eventcontext_begin(EVENTCONTEXT_CLASS_UI, 772, nullptr, P());
    send("importsnapshots", {Y(file.c_str())});
    eventcontext_end();
    ASSERT_EQ(num(), 2);
    ASSERT_TRUE(jpatchercontroller_canundo(c));
    EXPECT_EQ(jpatchercontroller_topundocategory(c), S("snapshotlist"));
    jpatchercontroller_undo(c);
    EXPECT_EQ(num(), 1);
    jpatchercontroller_redo(c);
    ASSERT_EQ(num(), 2);
    EXPECT_EQ(name(1), "Step");
    EXPECT_DOUBLE_EQ(restored(1), 0.6);
}

TEST_F(SnapshotList, ARestoreInsideARestoreIsCancelled)
{
    restorer_class();
    object *b = box_in(patcher_, "ptrestorer @parameter_enable 1", "obj-50");
    ASSERT_NE(b, nullptr);
    rename(b, "again");
    make_number(b, PARAM_TYPE_FLOAT);
    double v = 0.25;
    object_parameter_value_set(owner(b), 1, nullptr, &v, 1);
    send("snapshot");
    v = 0.75;
    object_parameter_value_set(owner(b), 1, nullptr, &v, 1);
    ConsoleCapture cap;
    g_restore_target = P();
    send("restore");
    EXPECT_EQ(cap.texts(2), std::vector<std::string>{"recursive snapshot restore - cancelled"});
    EXPECT_DOUBLE_EQ(reinterpret_cast<Restorer *>(jbox_get_object(b))->value, 0.25);
    EXPECT_EQ(valid(), 1);
}

}  // namespace paramtest

namespace paramtest {

namespace {

// "ptwatcher": a box that keeps the last snapshot given to it and counts the restores
// it was told of.
struct Watcher {
    object ob;
    long applied;
    double level;
    long restored;
};
ruvclass *g_watcher = nullptr;

ruvclass *watcher_class()
{
    if (g_watcher) return g_watcher;
    ruvclass *c = class_new("ptwatcher", reinterpret_cast<method>(+[](symbol *, long, atom *) -> void * {
                                auto *x = static_cast<Watcher *>(object_alloc(g_watcher));
                                if (x) x->applied = x->restored = 0, x->level = 0;
                                return x;
                            }),
                            nullptr, sizeof(Watcher), nullptr, atomtype_gimme, 0);
    class_addmethod(c, reinterpret_cast<method>(+[](Watcher *x, dictionary *d) -> void * {
                        ++x->applied;
                        dictionary_getfloat(d, gensym("level"), &x->level);
                        return nullptr;
                    }),
                    "applysnapshot", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(+[](Watcher *x) { ++x->restored; }), "aftersnapshotrestore",
                    0);
    class_register(gensym("box"), c);
    g_watcher = c;
    return c;
}

Watcher *watcher_of(object *box)
{
    return box ? reinterpret_cast<Watcher *>(jbox_get_object(box)) : nullptr;
}

dictionary *child(const char *boxpath, double level)
{
    dictionary *d = dictionary_new();
    if (boxpath) dictionary_appendsym(d, gensym("boxpath"), gensym(boxpath));
    dictionary_appendfloat(d, gensym("level"), level);
    return d;
}

// The patcher dictionary of the subpatcher in the box of that id of a document.
dictionary *subpatcher_entry(dictionary *document, const char *id)
{
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(sub(document, "patcher"), gensym("boxes"), &ac, &av) != 0) return nullptr;
    for (long i = 0; i < ac; ++i) {
        dictionary *box =
            atomisdictionary(av + i) ? sub(static_cast<dictionary *>(atom_getobj(av + i)), "box") : nullptr;
        symbol *boxid = nullptr;
        if (box && dictionary_getsym(box, gensym("id"), &boxid) == 0 && boxid == gensym(id))
            return sub(box, "patcher");
    }
    return nullptr;
}

}  // namespace

TEST_F(SnapshotList, APayloadRestoresTheSnapshotsOfObjectsInsideAndTellsTheBoxesThenValidatesLater)
{
    watcher_class();
    object *w = box_in(patcher_, "ptwatcher", "obj-w");
    ASSERT_NE(watcher_of(w), nullptr);
    RecorderOn heard(P());
    object_attr_setchar(P(), S("snapshotvalid"), 0);

    // Without "valuedictionary": the children still come back. Entries that are no
    // dictionary, name no box path or a box that is not there are passed over.
    dictionary *children = dictionary_new();
    dictionary_appenddictionary(children, S("one"), reinterpret_cast<object *>(child("obj-w", 5)));
    dictionary_appenddictionary(children, S("two"), reinterpret_cast<object *>(child("obj-none", 6)));
    dictionary_appenddictionary(children, S("three"), reinterpret_cast<object *>(child(nullptr, 7)));
    dictionary_appendlong(children, S("four"), 8);
    dictionary *payload = dictionary_new();
    dictionary_appenddictionary(payload, S("childsnapshots"), reinterpret_cast<object *>(children));
    object_method(P(), S("applysnapshotpayload"), payload);
    object_free(payload);

    EXPECT_EQ(watcher_of(w)->applied, 1);
    EXPECT_DOUBLE_EQ(watcher_of(w)->level, 5);
    EXPECT_EQ(watcher_of(w)->restored, 1);
    EXPECT_EQ(heard.heard("aftersnapshotrestore"), 1);
    EXPECT_EQ(valid(), 0) << "marked valid once the boxes' own doings are over";
    sched_dequeue();
    EXPECT_EQ(valid(), 1);
}

TEST_F(SnapshotList, ARestoreTellsTheBoxesOnceAsLoadingDoes)
{
    watcher_class();
    object *w = box_in(patcher_, "ptwatcher", "obj-w");
    set(0.3);
    send("snapshot");
    set(0.6);
    send("restore", {L(0)});
    EXPECT_DOUBLE_EQ(gain(), 0.3);
    EXPECT_EQ(watcher_of(w)->restored, 1);

    // Loaded with a snapshot to restore, the boxes hear of it once.
    dictionary *d = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary(patcher_, d), 0);
    atom a;
    atom_setobj(&a, d);
    auto *loaded = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    ASSERT_NE(loaded, nullptr);
    jpatcher_loadbang(loaded);
    Watcher *again = watcher_of(jpatcher_getboxfromid(loaded, S("obj-w")));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->restored, 1);
    object_free(loaded);
    object_free(d);
    sched_dequeue();
}

TEST_F(SnapshotList, OnlyTheTopLevelPatcherKeepsAListAndHearsItsSubpatchersParameters)
{
    object *holder = box_in(patcher_, "p inner", "B");
    jpatcher *inner = jpatcher_subpatcherfrombox_withindex(holder, 0);
    ASSERT_NE(inner, nullptr);
    auto *in = reinterpret_cast<object *>(inner);
    EXPECT_NE(list(), nullptr);
    EXPECT_EQ(object_method(P(), S("getsnapshotlist")), list());
    EXPECT_EQ(snapshotlist_get(in), nullptr);
    EXPECT_EQ(object_method(in, S("getsnapshotlist")), nullptr);
    EXPECT_EQ(object_method(in, S("cansnapshot")), nullptr);

    // A parameter inside the subpatcher is one of the top-level patcher's snapshot.
    object *depth = box_in(inner, "ptval @parameter_enable 1", "A");
    ASSERT_NE(depth, nullptr);
    rename(depth, "depth");
    make_number(depth, PARAM_TYPE_FLOAT);
    send("snapshot");
    ASSERT_EQ(valid(), 1);
    double v = 0.4;
    object_parameter_value_set(owner(depth), 1, nullptr, &v, 1);
    EXPECT_EQ(valid(), 0);

    // Freed, the list is no longer found, and values change without one.
    jpatcher_free_snapshotlist(patcher_);
    EXPECT_EQ(list(), nullptr);
    EXPECT_EQ(jpatcher_get_snapshotlist(patcher_), nullptr);
    v = 0.5;
    object_parameter_value_set(owner(depth), 1, nullptr, &v, 1);
}

TEST_F(SnapshotList, ASubpatchersSnapshotKeysAreSavedAsTheyWereRead)
{
    box_in(patcher_, "p kept", "K");
    box_in(patcher_, "p bare", "N");
    dictionary *first = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary(patcher_, first), 0);
    dictionary *kept = subpatcher_entry(first, "K");
    ASSERT_NE(kept, nullptr);
    dictionary_deleteentry(kept, S("autosave"));
    dictionary_appendlong(kept, S("autosave"), 0);
    dictionary *snapshot = ruvtest::dictionary_from_json(
        R"({"name": "snapshotlist", "origin": "kept", "type": "list", "subtype": "Undefined", "embed": 1,)"
        R"( "snapshotlist": {"current_snapshot": 0, "entries": []}})");
    ASSERT_NE(snapshot, nullptr);
    dictionary_appenddictionary(kept, S("snapshot"), reinterpret_cast<object *>(snapshot));
    dictionary *bare = subpatcher_entry(first, "N");
    ASSERT_NE(bare, nullptr);
    dictionary_deleteentry(bare, S("autosave"));
    const std::string kept_text = ruvtest::json_text(kept), bare_text = ruvtest::json_text(bare);

    atom a;
    atom_setobj(&a, first);
    auto *loaded = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    ASSERT_NE(loaded, nullptr);
    dictionary *second = dictionary_new();
    ASSERT_EQ(jpatcher_appendtodictionary(loaded, second), 0);
    EXPECT_EQ(ruvtest::json_text(subpatcher_entry(second, "K")), kept_text);
    EXPECT_EQ(ruvtest::json_text(subpatcher_entry(second, "N")), bare_text);
    object_free(second);
    object_free(loaded);
    object_free(first);
}

}  // namespace paramtest
