// The patcher's own messages and the attributes they meet: the message table's order
// and marks, the edit lock and abstraction state over nested patchers, naming,
// "extension", "view" to one or every view, "imbed", the context menu of a patcher
// outside a box, and the class-wide placeholder colour.
#include <cstring>
#include <filesystem>
#include <string>

#include "console_capture.h"
#include "patcher_test_support.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dialogs.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/jpatcher_api.h"
#include "ruv/json.h"
#include "ruv/mainthread.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"
#include "test_files.h"

namespace {

using patcher_test::recordingview_new;
using patcher_test::recordingview_notices;
using ruvtest::S;

// With p around mid and mid around deep, a test can send a message at one depth and read its
// effect above and below. TearDown frees p alone; mid and deep belong to its tree and are borrowed
// pointers.
class PatcherMessages : public patcher_test::PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        // A patcher holding a subpatcher that holds another.
        dictionary *d = patcher_test::parse(R"({"patcher": {"boxes": [{"box": {"ruvclass": "testsub",
            "id": "outer", "patchers": [{"patcher": {"boxes": [{"box": {"ruvclass": "testsub",
            "id": "inner", "patchers": [{"patcher": {"boxes": []}}]}}]}}]}}]}})");
        ASSERT_NE(d, nullptr);
        atom a;
        // The new patcher gets the dictionary as its one argument. The dictionary stays with the
        // test, which frees it as soon as the patcher is built.
        atom_setobj(&a, d);
        p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
        object_free(d);
        ASSERT_NE(p, nullptr);
        // The ".1" after the id asks for the first patcher inside that box, which comes back
        // through the last argument.
        jpatcher_getboxfromid_ex(p, S("outer.1"), &mid);
        ASSERT_NE(mid, nullptr);
        jpatcher_getboxfromid_ex(mid, S("inner.1"), &deep);
        ASSERT_NE(deep, nullptr);
    }
    void TearDown() override
    {
        object_free(p);
        PatcherTest::TearDown();
    }
    // Reads the lock as it applies to x, including one that comes from a patcher around it: 1 when
    // locked, 0 when not.
    long locked(jpatcher *x) { return object_attr_getlong(x, S("noedit")); }
    jpatcher *p = nullptr, *mid = nullptr, *deep = nullptr;
};

TEST_F(PatcherMessages, TheLockMessagesOpenTheTableAndEveryOtherIsUndocumented)
{
    ruvclass *c = class_findbyname(S("nobox"), S("jpatcher"));
    ASSERT_NE(c, nullptr);
    // Entry 0 is the list's header and entry 1 the class's own name.
    ASSERT_GE(c->messcount, 4);
    EXPECT_EQ(c->mlist[2].sel, S("noedit"));
    EXPECT_EQ(c->mlist[3].sel, S("allowedit"));
    // This table leads from a message's name to an object that describes the message, so marks
    // such as "undocumented" and "label" are read as attributes of that object.
    auto *methods = static_cast<hashtab *>(class_extra_lookup(c, S("methods")));
    ASSERT_NE(methods, nullptr);
    struct Case {
        const char *name;
        long undocumented;
    };
    for (const Case m : {Case{"noedit", 0}, Case{"allowedit", 0}, Case{"imbed", 1}, Case{"moveboxes", 1},
                         Case{"view", 1}, Case{"contextmenu", 1}, Case{"loadbang", 1}}) {
        SCOPED_TRACE(m.name);
        void *mo = nullptr;
        ASSERT_EQ(hashtab_lookup(methods, S(m.name), &mo), RUV_ERR_NONE);
        EXPECT_EQ(object_attr_getlong(mo, S("undocumented")), m.undocumented);
    }
    void *open = nullptr, *view = nullptr;
    ASSERT_EQ(hashtab_lookup(methods, S("editobject"), &open), RUV_ERR_NONE);
    EXPECT_EQ(object_attr_getsym(open, S("label")), S("Open"));
    ASSERT_EQ(hashtab_lookup(methods, S("view"), &view), RUV_ERR_NONE);
    EXPECT_EQ(object_attr_get(view, S("label")), nullptr) << "only editobject has the label";
}

TEST_F(PatcherMessages, TheEditLockCoversNestedPatchersAndOnlyTheWordClearsIt)
{
    object_method(p, S("noedit"));
    for (jpatcher *x : {p, mid, deep}) EXPECT_EQ(locked(x), 1);
    // The attribute takes only a true value, and never clears the lock.
    EXPECT_NE(object_attr_setlong(p, S("noedit"), 0), RUV_ERR_NONE);
    EXPECT_EQ(locked(p), 1);
    // "open" is not the unlock word, so all three patchers stay locked. "tundra" is the word in
    // force at this point, and sending it to p clears the lock at all three depths.
    object_method(p, S("allowedit"), S("open"));
    for (jpatcher *x : {p, mid, deep}) EXPECT_EQ(locked(x), 1);
    object_method(p, S("allowedit"), S("tundra"));
    for (jpatcher *x : {p, mid, deep}) EXPECT_EQ(locked(x), 0);
    // The word is a preference.
    atom word;
    atom_setsym(&word, S("glacier"));
    preferences_setatoms(S("editunlockword"), 1, &word);
    // The lock reaches down and not up: taken at mid, it covers deep and leaves p free. Since the
    // preference has changed, the old word no longer opens it and the new one does.
    object_method_typed(mid, S("lockdown"), 0, nullptr, nullptr);
    EXPECT_EQ(locked(p), 0);
    EXPECT_EQ(locked(deep), 1);
    object_method(mid, S("allowedit"), S("tundra"));
    EXPECT_EQ(locked(deep), 1);
    object_method(mid, S("allowedit"), S("glacier"));
    EXPECT_EQ(locked(deep), 0);
    // The preference is not part of this patcher and would outlast it. Another test here unlocks
    // with "tundra", so that word is put back.
    atom_setsym(&word, S("tundra"));
    preferences_setatoms(S("editunlockword"), 1, &word);

    // The abstraction flag locks too, until the patcher is edited in place.
    object_method(mid, S("setclass"));
    EXPECT_EQ(locked(deep), 1);
    EXPECT_EQ(locked(p), 0);
    object_method(mid, S("allowmod"));  // nothing above comes from a file
    EXPECT_EQ(object_attr_getlong(mid, S("editedabstraction")), 0);
    object_method(mid, S("clearclass"));
    EXPECT_EQ(locked(deep), 0);
}

TEST_F(PatcherMessages, NamingMessagesSetTheNameOrTitleAndTellTheViews)
{
    object *view = recordingview_new(1);
    jpatcher_linkview(p, view);
    // The arguments are joined with a space, so the symbol and the number 2 become the single name
    // "mixer 2".
    atom av[2];
    atom_setsym(av, S("mixer"));
    atom_setlong(av + 1, 2);
    object_method_typed(p, S("p"), 2, av, nullptr);
    EXPECT_EQ(object_attr_getsym(p, S("name")), S("mixer 2"));
    object_method(p, S("settitle"), S("Main"));
    EXPECT_EQ(object_attr_getsym(p, S("title")), S("Main"));
    symbol *name = nullptr;
    object_method(p, S("getname"), &name);
    EXPECT_EQ(name, S("mixer 2"));
    // The view holds two title notices by now, after one message that set the name and one that
    // set the title. Asking for the name adds none.
    long titles = 0;
    for (const auto &n : recordingview_notices(view)) titles += n.what == "title" ? 1 : 0;
    EXPECT_EQ(titles, 2);
    // The view belongs to the test. It is unlinked before it is freed, so p has no view left to
    // tell when the next message changes its name.
    jpatcher_unlinkview(p, view);
    object_free(view);

    // The message takes a C string and a folder number, the latter passed at pointer width. The
    // name loses the suffix while the "filename" attribute keeps it.
    object_method(p, S("filename"), "drums.ruvpat", reinterpret_cast<void *>(static_cast<long>(0)));
    EXPECT_EQ(object_attr_getsym(p, S("name")), S("drums"));
    EXPECT_EQ(object_attr_getsym(p, S("filename")), S("drums.ruvpat"));
}

TEST_F(PatcherMessages, ExtensionNeedsRoomForTheSuffixAndItsEnd)
{
    struct Case {
        long size;
        const char *text;
        long answer;
    };
    // The suffix has 7 characters and needs one more for its end, so 8 is the smallest size that
    // works and gives the answer 0. With 7 or 1 the suffix is not cut short: the buffer gets an
    // empty string and the answer is 7, the suffix's length.
    for (const Case c : {Case{8, ".ruvpat", 0}, Case{64, ".ruvpat", 0}, Case{7, "", 7}, Case{1, "", 7}}) {
        SCOPED_TRACE(c.size);
        char buffer[64];
        // Filling the buffer with x leaves no terminator in it, so an empty string afterwards
        // shows that the message wrote the end itself, even where it had room for one character.
        std::memset(buffer, 'x', sizeof buffer);
        const auto answer = reinterpret_cast<long>(
            object_method(p, S("extension"), buffer, reinterpret_cast<void *>(c.size)));
        EXPECT_EQ(answer, c.answer);
        EXPECT_STREQ(buffer, c.text);
    }
}

TEST_F(PatcherMessages, ViewReachesOneViewByIndexOrEveryView)
{
    object *first = recordingview_new(1), *second = recordingview_new(1);
    jpatcher_linkview(p, first);
    jpatcher_linkview(p, second);
    auto send = [&](std::vector<atom> av) {
        object_method_typed(p, S("view"), static_cast<long>(av.size()), av.data(), nullptr);
    };
    // Views are counted from 0 in the order they were linked, so index 1 means the second one. The
    // atoms after the index are the selector to send and its arguments.
    atom index, sel, what, about;
    atom_setlong(&index, 1);
    atom_setsym(&sel, S("patchernotify"));
    atom_setsym(&what, S("probe"));
    atom_setobj(&about, p);
    send({index, sel, what, about});
    EXPECT_EQ(recordingview_notices(first).size(), 0u);
    ASSERT_EQ(recordingview_notices(second).size(), 1u);
    EXPECT_EQ(recordingview_notices(second)[0].what, "probe");
    // Without a number in front the message goes to both views: the first rises from 0 notices to
    // 1 and the second from 1 to 2. The two sends after this one must leave those counts alone.
    send({sel, what, about});
    EXPECT_EQ(recordingview_notices(first).size(), 1u);
    EXPECT_EQ(recordingview_notices(second).size(), 2u);
    atom_setlong(&index, 5);  // past the views: nothing
    send({index, sel, what, about});
    atom_setlong(&index, 0);  // no selector: nothing
    send({index});
    EXPECT_EQ(recordingview_notices(first).size(), 1u);
    EXPECT_EQ(recordingview_notices(second).size(), 2u);
    jpatcher_unlinkview(p, first);
    jpatcher_unlinkview(p, second);
    object_free(first);
    object_free(second);
}

TEST_F(PatcherMessages, ImbedKeepsTheFirstBoxAndInheritsTheLock)
{
    object *holder = jpatcher_getboxfromid(p, S("outer"));
    ASSERT_NE(holder, nullptr);
    // This patcher starts in no box, so the first "imbed" is what gives it one, along with the
    // lock that p has just taken.
    jpatcher *loose = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    ASSERT_NE(loose, nullptr);
    object_method(p, S("noedit"));
    object_method(loose, S("imbed"), holder);
    EXPECT_EQ(object_attr_getobj(loose, S("box")), holder);
    EXPECT_EQ(locked(loose), 1) << "the lock of the box's patcher";
    object *other = jpatcher_getboxfromid(mid, S("inner"));
    {
        ConsoleCapture cap;
        object_method(loose, S("imbed"), other);
        EXPECT_EQ(cap.texts(), std::vector<std::string>{"patcher: already in a box"});
    }
    EXPECT_EQ(object_attr_getobj(loose, S("box")), holder);
    // A patcher that is in a box refused the second "imbed" above and kept its holder. Marked as
    // an edited abstraction, it accepts the same message and moves to the new box.
    object_attr_setlong(loose, S("editedabstraction"), 1);
    object_method(loose, S("imbed"), other);
    EXPECT_EQ(object_attr_getobj(loose, S("box")), other);
    // The box belongs to mid, so loose lets go of it before it is freed and the box stays with its
    // own patcher.
    object_attr_setobj(loose, S("box"), nullptr);
    object_free(loose);
    object_method(p, S("allowedit"), S("tundra"));
}

TEST_F(PatcherMessages, APatcherOutsideABoxOffersNoContextMenu)
{
    // Both arguments can be written by the call. Asked at 0, the patcher must leave index and
    // labels as they were sent; asked at 1, it must still give no label.
    long index = 0;
    char *labels[2] = {nullptr, nullptr};
    object_method(p, S("contextmenu"), &index, labels);
    EXPECT_EQ(index, 0);
    EXPECT_EQ(labels[0], nullptr);
    index = 1;
    object_method(p, S("contextmenu"), &index, labels);
    EXPECT_EQ(labels[0], nullptr);
}

TEST_F(PatcherMessages, ThePlaceholderColourIsOneForEveryPatcher)
{
    double c[4] = {0, 0, 0, 0};
    ASSERT_EQ(object_attr_getdouble_array(p, S("boguscolor"), 4, c), 4);
    EXPECT_DOUBLE_EQ(c[0], 0.73);
    EXPECT_DOUBLE_EQ(c[3], 0.35);
    const double set[4] = {0.1, 0.2, 0.3, 0.4};
    // The colour is set through mid and read through deep, which works because the class holds a
    // single value for all of them. That value also outlasts the patchers, so the starting colour
    // is put back at the end.
    object_attr_setdouble_array(mid, S("boguscolor"), 4, const_cast<double *>(set));
    ASSERT_EQ(object_attr_getdouble_array(deep, S("boguscolor"), 4, c), 4);
    EXPECT_DOUBLE_EQ(c[2], 0.3);
    const double back[4] = {0.73, 0.62, 0.52, 0.35};
    object_attr_setdouble_array(p, S("boguscolor"), 4, const_cast<double *>(back));
}

}  // namespace

namespace {

// What the save dialog was asked, and the answer it gives: a name in a folder, or
// cancelled when the name is empty.
struct SaveDialog {
    std::string proposed;
    short startfolder = 0;
    int asked = 0;
    std::string answer;
    short folder = 0;
} g_dialog;

// Plays the user at the save dialog. On entry name holds the proposed file name, which is recorded
// before the answer overwrites it. Returning 1 means cancelled and leaves name, path and type as
// they were; 0 means accepted. The type pointer may be null.
short answer_save(const dialog_request *request, char *name, short *path, long *type)
{
    ++g_dialog.asked;
    g_dialog.proposed = name;
    g_dialog.startfolder = request->defaultpath;
    if (g_dialog.answer.empty()) return 1;
    std::snprintf(name, MAX_FILENAME_CHARS, "%s", g_dialog.answer.c_str());
    *path = g_dialog.folder;
    if (type) *type = 0;
    return 0;
}

}  // namespace

TEST_F(PatcherMessages, WriteasSavesTheDocumentWhereTheSaveDialogSays)
{
    namespace fs = std::filesystem;
    const fs::path folder = ruvtest::scratch_folder("ruv-writeas");
    // The handler is a plain function and keeps its state in this global, so the state is reset
    // here for the dialog count to start at 0.
    g_dialog = SaveDialog{};
    g_dialog.folder = ruvtest::folder_id(folder);
    dialog_provider provider{nullptr, answer_save, nullptr};
    dialog_setprovider(&provider);

    // Cancelled: nothing is written and the patcher keeps no name.
    object_method(p, S("writeas"));
    EXPECT_EQ(g_dialog.asked, 1);
    EXPECT_EQ(g_dialog.proposed, "Untitled.ruvpat");
    EXPECT_TRUE(fs::is_empty(folder));

    // A subpatcher saves the document that holds it, which takes the chosen name.
    g_dialog.answer = "chosen.ruvpat";
    // The message goes to the innermost patcher, two levels below p, yet the file name lands on p,
    // the patcher around the whole document.
    object_method(deep, S("writeas"));
    ASSERT_TRUE(fs::exists(folder / "chosen.ruvpat"));
    EXPECT_EQ(jpatcher_get_filename(reinterpret_cast<object *>(p)), S("chosen.ruvpat"));

    // The next dialog starts at the document's file.
    g_dialog.answer.clear();
    // With the answer empty again the dialog is cancelled, but the handler has recorded the
    // proposed name and folder by then. They show where the dialog started: at the file just
    // saved.
    object_method(p, S("writeas"));
    EXPECT_EQ(g_dialog.proposed, "chosen.ruvpat");
    EXPECT_EQ(g_dialog.startfolder, g_dialog.folder);

    // Without a dialog the message returns at once and writes nothing.
    dialog_setprovider(nullptr);
    object_method(mid, S("writeas"));
    // The count is 3 from the three dialogs above; the message sent after the provider was taken
    // away adds none.
    EXPECT_EQ(g_dialog.asked, 3);
    fs::remove_all(folder);
}

TEST_F(PatcherMessages, SelectFocusesTheFirstShownViewOnceTheQueueRuns)
{
    // The argument says whether the view counts as shown. The hidden view is linked first, so
    // simply taking the first view in the list would pick the wrong one.
    object *hidden = recordingview_new(0), *shown = recordingview_new(1), *later = recordingview_new(1);
    for (object *v : {hidden, shown, later}) jpatcher_linkview(p, v);
    auto selects = [](object *v) {
        size_t n = 0;
        for (const patcher_test::Notice &notice : recordingview_notices(v)) n += notice.kind == "select";
        return n;
    };
    object_method(p, S("select"));
    EXPECT_EQ(selects(shown), 0u) << "it waits for the low-priority queue";
    // The queue runs in short turns, 50 at most, and the loop stops once the notice arrives. A
    // notice that never comes therefore fails the test instead of hanging it.
    for (int i = 0; i < 50 && selects(shown) == 0; ++i) ruvapplication_runfor(10);
    EXPECT_EQ(selects(shown), 1u);
    EXPECT_EQ(selects(hidden), 0u);
    EXPECT_EQ(selects(later), 0u);
    for (object *v : {hidden, shown, later}) {
        jpatcher_unlinkview(p, v);
        object_free(v);
    }
}
