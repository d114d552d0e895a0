// Tests of documents by type: dropload and the fileload family hand each document to
// the opener of its type inside the load bracket and a loading event context, with the
// ten placeholder arguments; load bangs wait for the end of the outermost load (and
// for the last resume); types without an opener get a "cannot open" line; device
// documents are unwrapped and their patcher handed on; documents handed over before
// the service is ready wait for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/tests/support/console_capture.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/eventcontext.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "test_atoms.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using ruvtest::as_method;
using ruvtest::scratch_folder;

// What an opener saw when it was called.
struct Call {
    // Held as a std::string, so the record stays readable after the opener's own arguments are
    // gone.
    std::string name;
    short path;
    long type;
    long argc;
    // A copy of the atoms, since the test reads them only after dropload has returned.
    std::vector<atom> args;
    long flags;
    // -1 here and in the variant means that no event context was current during the call.
    long context_type;
    long context_variant;
    char inlowload;
};
// The openers are plain functions with no user data, so what they see is kept at file scope. SetUp
// empties it, and a test that loads several documents clears it between them.
std::vector<Call> g_calls;

// Objects of a small class that record when their load bang arrives.
struct Banged {
    long context_variant;
    char inlowload;
};
std::vector<Banged> g_bangs;
ruvclass *g_probe_class = nullptr;
// Objects the opener has handed out. The opener's caller does not free them here; TearDown does.
std::vector<object *> g_made;
// Off, the opener answers with a mere marker. On, it makes a probe object and queues its load
// bang.
bool g_make_object = false;

void probe_loadbang(object *)
{
    // The context can be null, hence the -1. The tests compare the variant with the load bang one,
    // so a bang sent without any context fails them.
    eventcontext *c = eventcontext_get();
    g_bangs.push_back({c ? c->variant : -1, g_loader_inlowload});
}

// Registers the class on the first call and returns the same one afterwards, so several tests can
// share it.
ruvclass *probe_class()
{
    if (!g_probe_class) {
        g_probe_class = class_new("fileload_probe", nullptr, nullptr, (long)sizeof(object), nullptr, 0);
        class_addmethod(g_probe_class, as_method(probe_loadbang), "loadbang", 0);
        class_register(gensym("nobox"), g_probe_class);
    }
    return g_probe_class;
}

// Registered for each of the fixture's types. It records the call before doing anything else, and
// its result decides what the loader reports: a non-null one counts as an opened document.
void *recording_opener(const char *name, short path, long type, long argc, atom *argv, long flags)
{
    eventcontext *c = eventcontext_get();
    g_calls.push_back({name, path, type, argc, std::vector<atom>(argv, argv + argc), flags, c ? c->type : -1,
                       c ? c->variant : -1, g_loader_inlowload});
    // Just a non-null marker for "opened". Tests that leave g_make_object off may compare it with
    // null but must not use it as an object.
    if (!g_make_object) return (void *)1;
    object *x = (object *)object_alloc(probe_class());
    g_made.push_back(x);
    // Taken before the enqueue, so the check below sees whether loadbang_enqueue banged the object
    // at once instead of keeping it for later.
    size_t before = g_bangs.size();
    loadbang_enqueue(x);
    // The bang waits for the end of the load.
    EXPECT_EQ(g_bangs.size(), before);
    return x;
}

// What the patcher data opener was given, and the device-document state inside it.
struct DataCall {
    std::string name;
    std::string bytes;
    short isvrvd;
    std::string vrvdtype;
};
std::vector<DataCall> g_data_calls;

// Takes the document's bytes from memory rather than a file name to read. The device state is
// asked for here because it holds only while the load is running; the test finds it gone after
// dropload.
void *recording_data_opener(const char *name, const char *data, long size, long)
{
    // The string is built from the given size, so the data need not end in a zero byte.
    DataCall call{name, std::string(data, (size_t)size), fileutils_is_lowload_vrvd(), ""};
    // The dictionary belongs to the caller, so it is freed here once the kind has been copied out
    // as a string.
    if (dictionary *info = fileutils_get_vrvd_info()) {
        symbol *kind = nullptr;
        dictionary_getsym(info, gensym("vrvdtype"), &kind);
        if (kind) call.vrvdtype = kind->name;
        object_free(info);
    }
    g_data_calls.push_back(call);
    return (void *)1;
}

class Documents : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = scratch_folder("ruv-fileload-test");
        ASSERT_FALSE(root_.empty());
        // Receives the part of the path after the folder. The tests need only id_, which they pass
        // as the folder of each document.
        char name[MAX_FILENAME_CHARS];
        ASSERT_EQ(path_frompathname(root_.c_str(), &id_, name), 0);
        g_calls.clear();
        g_bangs.clear();
        g_data_calls.clear();
        g_make_object = false;
        // One test turns the service off, so each test sets its own starting state rather than
        // rely on the one before it.
        loader_setready(1);
        for (long type : kTypes) loader_registeropener(type, recording_opener);
    }

    void TearDown() override
    {
        // A null opener removes the registration. Openers outlive a fixture, so without this a
        // later test would still find the recording one.
        for (long type : kTypes) loader_registeropener(type, nullptr);
        loader_registerdataopener(FILETYPE_JSON, nullptr);
        // The probe objects are freed only here, so a test can still compare their pointers after
        // the loads are over.
        for (object *x : g_made) object_free(x);
        g_made.clear();
        fs::remove_all(root_);
    }

    // Writes in binary mode, so that line breaks and zero bytes reach the file unchanged; the
    // device documents depend on it.
    void write(const std::string &name, const std::string &bytes)
    {
        std::ofstream(root_ / name, std::ios::binary) << bytes;
    }

    // The types that have an opener in each test. The types rLsn and Midi are left out, and the
    // "cannot open" test relies on that.
    static constexpr long kTypes[] = {FILETYPE_JSON, FILETYPE_TEXT, RUV_FOURCC('r', 'S', 'n', 'p'),
                                      RUV_FOURCC('r', 'P', 'r', 'j')};
    fs::path root_;
    short id_ = 0;
};

TEST_F(Documents, GoToTheOpenerOfTheirTypeInsideTheLoadContext)
{
    struct Case {
        const char *file;
        std::string content;
        long type;
    };
    const Case cases[] = {
        {"a.ruvpat", "{\"patcher\": {}}", FILETYPE_JSON},
        {"b.txt", "ruv hello;\n", FILETYPE_TEXT},
        {"c.ruvsnip", "{}", RUV_FOURCC('r', 'S', 'n', 'p')},
        {"d.ruvproj", "{}", RUV_FOURCC('r', 'P', 'r', 'j')},
        // No suffix: a patcher is known by its first bytes.
        {"noextension", "{\n  \"patcher\" : { \"boxes\" : [] }\n}", FILETYPE_JSON},
    };
    for (const Case &c : cases) {
        write(c.file, c.content);
        // Cleared on each pass, so the size check below counts the calls for this document alone.
        g_calls.clear();
        ConsoleCapture capture;
        EXPECT_EQ(dropload(c.file, id_), 1) << c.file;
        EXPECT_TRUE(capture.texts().empty()) << c.file;
        ASSERT_EQ(g_calls.size(), 1u) << c.file;
        const Call &call = g_calls[0];
        EXPECT_EQ(call.name, c.file);
        EXPECT_EQ(call.path, id_);
        EXPECT_EQ(call.type, c.type) << c.file;
        EXPECT_EQ(call.context_type, EVENTCONTEXT_CLASS_LOADING);
        EXPECT_EQ(call.context_variant, EVENTCONTEXT_VARIANT_CONSTRUCTION);
        EXPECT_EQ(call.inlowload, 1);
        // Ten atoms arrive though dropload was given no arguments. The first is a running count,
        // so only its type is checked; the other nine are the padding zeros.
        ASSERT_EQ(call.argc, 10);
        EXPECT_EQ(atom_gettype(&call.args[0]), atomtype_long);
        for (int i = 1; i < 10; i++) EXPECT_EQ(atom_getlong(&call.args[i]), 0) << i;
    }
    // The flag was 1 inside each opener and must be back at 0 once the last load has closed its
    // bracket.
    EXPECT_EQ(g_loader_inlowload, 0);

    g_calls.clear();
    // fileload works the type out from the document, while fileload_type is told it. Both return
    // the opener's own pointer, unlike dropload, which gives 1 or 0.
    EXPECT_NE(fileload("a.ruvpat", id_), nullptr);
    EXPECT_NE(fileload_type("b.txt", id_, FILETYPE_TEXT), nullptr);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].type, FILETYPE_JSON);
    EXPECT_EQ(g_calls[1].type, FILETYPE_TEXT);
}

TEST_F(Documents, TypesWithoutAnOpenerGetACannotOpenLine)
{
    struct Case {
        const char *file;
        std::string error;
    };
    const Case cases[] = {
        {"e.ruvlesson", "e.ruvlesson: cannot open document of type rLsn"},
        {"g.mid", "g.mid: cannot open document of type Midi"},
        {"h.unknownsuffix", "h.unknownsuffix: cannot open document of unknown type"},
    };
    for (const Case &c : cases) {
        write(c.file, "data");
        // A new capture for each pass, so the expected list holds just this document's line.
        ConsoleCapture capture;
        EXPECT_EQ(dropload(c.file, id_), 0) << c.file;
        // A known type is shown by its four characters, as in rLsn for the .ruvlesson file. The
        // third case has neither a known suffix nor content that looks like a patcher, so it has
        // no code to show.
        EXPECT_EQ(capture.texts(1), std::vector<std::string>{c.error});
    }
    EXPECT_TRUE(g_calls.empty());
    // A registered opener takes over from then on; removing it brings the line back.
    loader_registeropener(RUV_FOURCC('r', 'L', 's', 'n'), recording_opener);
    EXPECT_EQ(dropload("e.ruvlesson", id_), 1);
    EXPECT_EQ(g_calls.size(), 1u);
    loader_registeropener(RUV_FOURCC('r', 'L', 's', 'n'), nullptr);
    ConsoleCapture capture;
    EXPECT_EQ(dropload("e.ruvlesson", id_), 0);
    EXPECT_EQ(capture.texts(1), std::vector<std::string>{"e.ruvlesson: cannot open document of type rLsn"});
}

TEST_F(Documents, LoadBangsWaitForTheEndOfTheOutermostLoad)
{
    write("a.ruvpat", "{\"patcher\": {}}");
    g_make_object = true;
    ASSERT_NE(fileload("a.ruvpat", id_), nullptr);
    // The opener saw no bang while it ran, so this one came between the opener's return and
    // fileload's return.
    ASSERT_EQ(g_bangs.size(), 1u);
    EXPECT_EQ(g_bangs[0].context_variant, EVENTCONTEXT_VARIANT_LOADBANG);
    // The flag is already 0 when the bang arrives: the load bracket is closed first, then the
    // queue is served.
    EXPECT_EQ(g_bangs[0].inlowload, 0);

    // Inside an enclosing load, nothing is banged before the enclosing load ends.
    g_bangs.clear();
    // Opens an outer bracket by hand, so the load inside fileload is a nested one.
    lowload_preload();
    ASSERT_NE(fileload("a.ruvpat", id_), nullptr);
    EXPECT_TRUE(g_bangs.empty());
    // The inner load has ended, yet the flag stays 1 because the outer bracket is still open.
    EXPECT_EQ(g_loader_inlowload, 1);
    lowload_postload();
    EXPECT_EQ(g_bangs.size(), 1u);

    // Suspended: the bangs wait for the last resume.
    g_bangs.clear();
    // Suspensions are counted. Two of them need two resumes: the first leaves one in force and the
    // queue untouched, the second sends the bang.
    loadbang_suspend();
    loadbang_suspend();
    ASSERT_NE(fileload("a.ruvpat", id_), nullptr);
    loadbang_resume();
    EXPECT_TRUE(g_bangs.empty());
    loadbang_resume();
    EXPECT_EQ(g_bangs.size(), 1u);
    // The count stops at 0. If the extra resume below took it to -1, the next suspend would only
    // bring it back to 0 and hold nothing.
    EXPECT_EQ(loadbang_suspended(), 0);
    loadbang_resume();  // one too many is ignored
    EXPECT_EQ(loadbang_suspended(), 0);

    // An object freed before its bang is not banged.
    g_bangs.clear();
    lowload_preload();
    // Not added to g_made, because the test frees it itself and TearDown would free it a second
    // time.
    object *x = (object *)object_alloc(probe_class());
    loadbang_enqueue(x);
    object_free(x);
    loadbang_dequeue(x);
    lowload_postload();
    EXPECT_TRUE(g_bangs.empty());
}

TEST_F(Documents, DocumentsHandedOverEarlyWaitUntilTheServiceIsReady)
{
    write("a.ruvpat", "{\"patcher\": {}}");
    write("b.txt", "ruv x;\n");
    loader_setready(0);
    // The result is 1 although no opener has run: a document that waits counts as accepted.
    EXPECT_EQ(dropload("a.ruvpat", id_), 1);
    EXPECT_EQ(dropload("b.txt", id_), 1);
    EXPECT_TRUE(g_calls.empty());
    // Hands the waiting documents over before it returns, in the order they came, so the checks
    // can follow at once.
    loader_setready(1);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0].name, "a.ruvpat");
    EXPECT_EQ(g_calls[1].name, "b.txt");
}

TEST_F(Documents, AnOpenTopLevelDocumentIsBroughtForwardInsteadOfOpenedAgain)
{
    write("a.ruvpat", "{\"patcher\": {}}");
    g_make_object = true;
    // The last argument asks for the open document if there is one. None is listed yet, so this
    // call does run the opener.
    void *first = fileload_unique("a.ruvpat", id_, 0, 1);
    ASSERT_NE(first, nullptr);
    // The recording opener does not list its object as a top-level document, so the test does it.
    // The search goes by name and folder.
    loader_addtoplevel(first, "a.ruvpat", id_);
    EXPECT_EQ(loader_findtoplevelwindow("a.ruvpat", id_), first);
    EXPECT_EQ(fileload_unique("a.ruvpat", id_, 0, 1), first);
    EXPECT_EQ(dropload("a.ruvpat", id_), 1);
    // One opener call for three requests: the second fileload_unique and the dropload both ended
    // at the listed object.
    EXPECT_EQ(g_calls.size(), 1u);
    // With 0 as the last argument the listed object is passed over and the opener makes a new one.
    EXPECT_NE(fileload_unique("a.ruvpat", id_, 0, 0), first);
    // Taken off the list before TearDown frees the object, so the list keeps no pointer to freed
    // memory.
    loader_removetoplevel(first);
    EXPECT_EQ(loader_findtoplevelwindow("a.ruvpat", id_), nullptr);
}

TEST(Argpad, CountsCallsAndPadsTheArgumentsToTen)
{
    atom given[12];
    // The values 100 to 111. Argument i lands in slot i + 1, so slot 1 holds 100 and slot 3 holds
    // 102.
    for (int i = 0; i < 12; i++) atom_setlong(&given[i], 100 + i);
    atom first[10], second[10];
    long count = 0;
    argpad(3, given, &count, first);
    EXPECT_EQ(count, 10);
    // Slot 0 is taken by the count, so nine of the twelve arguments fit: 100 to 108. The last
    // three are dropped.
    argpad(12, given, &count, second);
    // Only the difference is checked, because the count runs on from whatever calls came earlier
    // in the program.
    EXPECT_EQ(atom_getlong(&second[0]), atom_getlong(&first[0]) + 1);
    for (int i = 1; i < 10; i++) EXPECT_EQ(atom_getlong(&first[i]), i <= 3 ? 99 + i : 0) << i;
    for (int i = 1; i < 10; i++) EXPECT_EQ(atom_getlong(&second[i]), 99 + i) << i;

    atom marks[10];
    crosshatch(marks);
    // The marks run from "#0" to "#9", one symbol for each slot.
    for (int i = 0; i < 10; i++) EXPECT_EQ(atom_getsym(&marks[i]), gensym(("#" + std::to_string(i)).c_str()));
}

// Copies by the handle's size, because the bytes contain zeros. The handle still belongs to the
// caller.
std::string handle_bytes(ruv_handle h)
{
    return std::string(*h, (size_t)sysmem_handlesize(h));
}

TEST_F(Documents, DeviceDocumentsHandTheirPatcherOnInsideTheDeviceContext)
{
    // 26 bytes long. The expected layout writes this length as one byte and three zeros, which
    // holds only for a patcher under 256 bytes.
    std::string patcher = "{\"patcher\": {\"boxes\": []}}";
    ruv_handle doc = vrvd_build(RUV_FOURCC('a', 'a', 'a', 'a'), "an effect", patcher.data(), (long)patcher.size());
    ASSERT_NE(doc, nullptr);
    std::string bytes = handle_bytes(doc);
    sysmem_freehandle(doc);
    // The layout: "ampf" 4 kind, "anno" length text-with-zero, "ptch" length bytes.
    std::string expected = std::string("ampf\x04\0\0\0aaaa", 12) + std::string("anno\x0a\0\0\0an effect\0", 18) +
                           "ptch" + std::string(1, (char)patcher.size()) + std::string("\0\0\0", 3) + patcher;
    // The lengths are stored low byte first. "an effect" has 9 letters and its zero makes 10,
    // hence 0x0a. The sections take 12, 18 and 8 + 26 bytes, 64 in all.
    EXPECT_EQ(bytes, expected);
    write("dev.vrvd", bytes);

    {
        ConsoleCapture capture;
        // This fails although SetUp registered a JSON opener. The unwrapped patcher is data in
        // memory, so it needs a data opener, which is registered separately. The error names the
        // type of the patcher inside, not that of the device document.
        EXPECT_EQ(dropload("dev.vrvd", id_), 0);
        EXPECT_EQ(capture.texts(1), std::vector<std::string>{"dev.vrvd: cannot open document of type JSON"});
    }
    loader_registerdataopener(FILETYPE_JSON, recording_data_opener);
    EXPECT_EQ(dropload("dev.vrvd", id_), 1);
    ASSERT_EQ(g_data_calls.size(), 1u);
    EXPECT_EQ(g_data_calls[0].bytes, patcher);
    EXPECT_EQ(g_data_calls[0].isvrvd, 1);
    EXPECT_EQ(g_data_calls[0].vrvdtype, "aaaa");
    // Both signs of the device context are gone once the load is over: the flag is 0 and there is
    // no dictionary.
    EXPECT_EQ(fileutils_is_lowload_vrvd(), 0);
    EXPECT_EQ(fileutils_get_vrvd_info(), nullptr);

    vrvd_parts parts;
    ASSERT_EQ(vrvd_parse(bytes.data(), (long)bytes.size(), &parts), 0);
    EXPECT_STREQ(parts.annotation, "an effect");

    // Damaged documents: every length is checked against what is there.
    struct Case {
        const char *file;
        std::string bytes;
    };
    // The first two sections fill bytes 0 to 29, so substr(30) starts at "ptch". The short file
    // promises 26 patcher bytes and has 25; the second ends before "ptch"; the third has an
    // unknown kind and no "anno" section; the fourth claims 0x7fffffff bytes with 26 there; the
    // last has none.
    const Case damaged[] = {
        {"short.vrvd", bytes.substr(0, bytes.size() - 1)},
        {"nopatcher.vrvd", bytes.substr(0, 30)},
        {"badkind.vrvd", std::string("ampf\x04\0\0\0zzzz", 12) + bytes.substr(30)},
        {"hugelength.vrvd", bytes.substr(0, 30) + std::string("ptch\xff\xff\xff\x7f", 8) + patcher},
        {"empty.vrvd", ""},
    };
    for (const Case &c : damaged) {
        write(c.file, c.bytes);
        ConsoleCapture capture;
        EXPECT_EQ(dropload(c.file, id_), 0) << c.file;
        EXPECT_EQ(capture.texts(1), std::vector<std::string>{std::string(c.file) + ": not a valid device document"});
    }
    // Still the one call from the good document: the damaged ones were refused before the data
    // opener was reached.
    EXPECT_EQ(g_data_calls.size(), 1u);
}

}  // namespace
