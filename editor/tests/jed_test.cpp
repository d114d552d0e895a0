// The text editor window's object through its C functions and messages, without a
// display: text in and out with character sets, the dirty state, saving to a file
// (line breaks, a failed save) and reopening it, the syntax, selecting by characters
// and lines, errors as annotations, and the decisions an owner takes first.
#include "editor/texteditor/jed.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "console_capture.h"
#include "editor/texteditor/jed_internal.h"
#include "editor/texteditor/jedframe.h"
#include "jed_support.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dialogs.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

using jedtest::M;
using jedtest::Owner;
using jedtest::S;

// ---- an owner that records what it is told and answers as the test sets ------------

struct OwnerLog {
    std::string closedText;
    // -1 shows that edclose has not arrived, since an empty text would give length 0.
    long closedLength = -1;
    std::vector<std::string> didSave;
    // Nonzero tells the editor that the owner has kept the text itself, and no file is written; 0
    // lets the editor write the file.
    long edsaveAnswer = 0;
    std::string edsaveText;
    short okcloseAnswer = -1;  // -1: leaves the result alone
    const char *syntax = nullptr;
    // Nonzero means the owner has dealt with the copy command, so the editor does not go on to its
    // own.
    long copyAnswer = 0;
    int copies = 0;
};
// The message handlers are plain C functions and get nothing from the test, so they share this
// global. SetUp() resets it, which keeps answers and records from leaking into the next test.
OwnerLog g_log;

// Copies the text during the call, so a test can look at it after the editor is gone. A null
// handle or null text is logged as empty, and the length is kept apart so that both can be
// checked.
void owner_edclose(Owner *, ruv_handle h, long length, void *)
{
    g_log.closedText = h && *h ? *h : "";
    g_log.closedLength = length;
}

long owner_edsave(Owner *, ruv_handle h, long length, const char *, long)
{
    // Copied by the length given, not up to a terminating zero, so a wrong length would show in
    // the text.
    g_log.edsaveText.assign(*h, (size_t)length);
    return g_log.edsaveAnswer;
}

void owner_eddidsave(Owner *, const char *name, long)
{
    g_log.didSave.push_back(name);
}

void owner_okclose(Owner *, char *, short *result)
{
    // When no answer is set, the value already in result stays, which lets a test see what the
    // editor itself had decided before asking.
    if (g_log.okcloseAnswer >= 0) *result = g_log.okcloseAnswer;
}

void owner_getsyntax(Owner *, symbol **out, void *)
{
    if (g_log.syntax) *out = S(g_log.syntax);
}

long owner_copy(Owner *, symbol *, long, atom *, atom *result)
{
    ++g_log.copies;
    // The answer travels in the result atom; the function's return value is only the error code, 0
    // for none.
    atom_setlong(result, g_log.copyAnswer);
    return 0;
}

ruvclass *owner_class()
{
    // The static makes the class once, on the first call, and later owners share it. copy takes
    // atoms and answers through one, so its type differs from that of the other messages, which
    // take plain C arguments.
    static ruvclass *c =
        jedtest::owner_class_new("jedtest_owner", {{M(owner_edclose), "edclose", atomtype_cant},
                                                   {M(owner_edsave), "edsave", atomtype_cant},
                                                   {M(owner_eddidsave), "eddidsave", atomtype_cant},
                                                   {M(owner_okclose), "okclose", atomtype_cant},
                                                   {M(owner_getsyntax), "getsyntax", atomtype_cant},
                                                   {M(owner_copy), "copy", atomtype_gimmeback}});
    return c;
}

// ---- helpers ----------------------------------------------------------------------------

std::string text_of(t_jed *x)
{
    char *text = nullptr;
    EXPECT_EQ((long)(intptr_t)object_method(x, S("gettext"), &text), 0);
    std::string out = text ? text : "";
    if (text) sysmem_freeptr(text);
    return out;
}

// A null charset is passed on as a null symbol, which makes the editor guess the character set.
// The status comes back in a pointer-sized return value, hence the double cast.
long settext(t_jed *x, const char *text, const char *charset)
{
    return (long)(intptr_t)object_method(x, S("settext"), text, charset ? S(charset) : nullptr);
}

juce::Range<int> selection(t_jed *x)
{
    return x->frame->getTextEditor()->getEditor().getHighlightedRegion();
}

// jed_openfile returns only a status, so the editor it made has to be looked up among the
// registered objects by its file path. other is skipped because the editor that saved the file has
// the same path. Returns null when no editor matches.
t_jed *find_editor_of(const fs::path &file, t_jed *other)
{
    long count = 0;
    symbol **names = nullptr;
    t_jed *found = nullptr;
    object_register_getnames(S("nobox"), &count, &names);
    for (long i = 0; i < count && !found; ++i) {
        auto *o = static_cast<object *>(object_findregistered(S("nobox"), names[i]));
        // The class is checked before the attribute is read, because the owners' class is
        // registered under the same namespace. Symbols are unique per name, so comparing pointers
        // is enough.
        if (!o || o == reinterpret_cast<object *>(other) || object_classname(o) != S("jed")) continue;
        symbol *path = object_attr_getsym(o, S("filepath"));
        if (path && fs::path(path->name) == file) found = reinterpret_cast<t_jed *>(o);
    }
    if (names) sysmem_freeptr(names);
    return found;
}

class Jed : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log = OwnerLog{};
        folder_ = ruvtest::scratch_folder("ruv-jed");
    }
    void TearDown() override
    {
        // Only editors are freed here. Owners live until the destructor, which runs after
        // TearDown(), because an editor being freed still sends edclose to its owner. Objects that
        // a test has already freed are skipped.
        for (object *o : made_)
            if (!object_isnogood(o)) object_free(o);
        if (!folder_.empty()) {
            // Gives the owner's rights back first, so that remove_all can empty the folder even if
            // a test took away write permission.
            fs::permissions(folder_, fs::perms::owner_all);
            fs::remove_all(folder_);
        }
    }
    // The new editor is put in made_, so TearDown() frees it and the test does not have to. A test
    // that needs to free its editor at a certain moment calls jed_new itself.
    t_jed *make(object *owner = nullptr)
    {
        t_jed *x = jed_new(owner, 1);
        EXPECT_NE(x, nullptr);
        made_.push_back(reinterpret_cast<object *>(x));
        return x;
    }
    object *make_owner()
    {
        auto *o = static_cast<object *>(object_alloc(owner_class()));
        owners_.push_back(o);
        return o;
    }
    void free_owners()
    {
        for (object *o : owners_)
            if (!object_isnogood(o)) object_free(o);
        // Emptying the list lets this be called again, by a test and then by the destructor,
        // without touching freed objects.
        owners_.clear();
    }
    ~Jed() override { free_owners(); }

    fs::path folder_;
    std::vector<object *> made_;
    std::vector<object *> owners_;
};

TEST_F(Jed, TextGoesInAsUtf8ThroughItsCharacterSet)
{
    struct Case {
        const char *text;
        const char *charset;  // null: guessed
        long status;
        const char *expected;
    } const cases[] = {
        {"plain\nlines", nullptr, 0, "plain\nlines"}, {"caf\xc3\xa9", nullptr, 0, "caf\xc3\xa9"},
        {"caf\x8e", nullptr, 0, "caf\xc3\xa9"},  // not UTF-8: read as Mac Roman
        {"caf\x8e", "macroman", 0, "caf\xc3\xa9"},    {"na\xc3\xafve", "utf-8", 0, "na\xc3\xafve"},
    };
    // One editor serves all the cases, so each text also has to replace the one before it
    // completely.
    t_jed *x = make();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(settext(x, c.text, c.charset), c.status);
        EXPECT_EQ(text_of(x), c.expected);
        EXPECT_EQ(object_attr_getlong(x, S("dirty")), 0) << "set text is the save point";
    }
}

TEST_F(Jed, InvalidUtf8IsRefusedWithAConsoleErrorAndTheTextStays)
{
    t_jed *x = make();
    ASSERT_EQ(settext(x, "kept", nullptr), 0);
    ConsoleCapture capture;
    // The bytes 0xFF and 0xFE never occur in UTF-8. As the charset is named, there is no falling
    // back to Mac Roman as there is when it is guessed.
    EXPECT_EQ(settext(x, "bad \xff\xfe", "utf-8"), -1);
    EXPECT_EQ(capture.texts(),
              std::vector<std::string>{"invalid text data, could not display in editor window"});
    EXPECT_EQ(text_of(x), "kept");
    EXPECT_EQ(settext(x, nullptr, nullptr), -1);
}

TEST_F(Jed, EditsSetDirtyAndUndoingToTheSavePointClearsIt)
{
    t_jed *x = make();
    ASSERT_EQ(settext(x, "abc", nullptr), 0);
    // After settext the caret is at the start, so the inserted text goes in front: "abc" becomes
    // "Xabc".
    EXPECT_EQ((long)(intptr_t)object_method(x, S("inserttext"), "X", S("utf-8")), 0);
    EXPECT_EQ(text_of(x), "Xabc");
    EXPECT_EQ(object_attr_getlong(x, S("dirty")), 1);
    atom result;
    object_method_typed(x, S("undo"), 0, nullptr, &result);
    EXPECT_EQ(text_of(x), "abc");
    EXPECT_EQ(object_attr_getlong(x, S("dirty")), 0);
    // Redo moves away from the save point again, so the dirty flag comes back although nothing new
    // was typed.
    object_method_typed(x, S("redo"), 0, nullptr, &result);
    EXPECT_EQ(object_attr_getlong(x, S("dirty")), 1);
}

TEST_F(Jed, NormalizeLeavesOneLineFeedPerBreakAndCanBeUndone)
{
    t_jed *x = make();
    // Holds the three kinds of break and a mixed run. The final \r\r\n is read as a lone \r
    // followed by \r\n, so it becomes two line feeds, not one or three.
    ASSERT_EQ(settext(x, "a\r\nb\rc\nd\r\r\n", nullptr), 0);
    object_method(x, S("normalize"));
    EXPECT_EQ(text_of(x), "a\nb\nc\nd\n\n");
    atom result;
    // One undo brings back all the old breaks, so normalize has to stay a single undo step.
    object_method_typed(x, S("undo"), 0, nullptr, &result);
    EXPECT_EQ(text_of(x), "a\r\nb\rc\nd\r\r\n");
}

TEST_F(Jed, SavingWritesLineFeedsNamesTheEditorAndReopensAsText)
{
    t_jed *x = make();
    ASSERT_EQ(settext(x, "one\r\ntwo\rthree\n", nullptr), 0);
    // Makes the editor dirty, so that the save can be seen to clear the flag.
    object_method(x, S("inserttext"), "// ", S("utf-8"));
    ASSERT_EQ(object_attr_getlong(x, S("dirty")), 1);
    const short folder = ruvtest::folder_id(folder_);
    // The folder id is widened to pointer size because object_method passes its arguments untyped.
    EXPECT_EQ((long)(intptr_t)object_method(x, S("saveto"), "notes.txt", (void *)(intptr_t)folder), 0);
    const fs::path file = folder_ / "notes.txt";
    EXPECT_EQ(ruvtest::read_file(file), "// one\ntwo\nthree\n");
    EXPECT_EQ(object_attr_getlong(x, S("dirty")), 0);
    EXPECT_EQ(object_attr_getsym(x, S("title")), S("notes.txt"));
    EXPECT_EQ(fs::path(object_attr_getsym(x, S("filepath"))->name), file);
    for (const auto &entry : fs::directory_iterator(folder_))
        EXPECT_EQ(entry.path().filename(), "notes.txt") << "no temporary file stays";

    EXPECT_EQ(jed_openfile("notes.txt", folder), 0);
    t_jed *reopened = find_editor_of(file, x);
    ASSERT_NE(reopened, nullptr);
    // jed_openfile made this editor without make(), so it is added here for TearDown() to free.
    made_.push_back(reinterpret_cast<object *>(reopened));
    EXPECT_EQ(text_of(reopened), "// one\ntwo\nthree\n");
    EXPECT_EQ(object_attr_getlong(reopened, S("dirty")), 0);
    EXPECT_EQ(object_attr_getsym(reopened, S("title")), S("notes.txt"));
}

TEST_F(Jed, AFileThatCannotBeReadAsTextOpensNoEditor)
{
    // The length is given because the data starts with a zero byte, and a string made from the
    // literal alone would be empty.
    ruvtest::write_file(folder_ / "binary.dat", std::string("\x00\x01\x02\xff\x00 data", 10));
    struct Case {
        const char *name;
        const char *error;  // the start of the last console line
    } const cases[] = {{"missing.txt", "missing.txt: can't open, error "},
                       {"binary.dat", "binary.dat: can't open as text: the file holds binary data"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleCapture capture;
        EXPECT_EQ(jed_openfile(c.name, ruvtest::folder_id(folder_)), -1);
        const std::vector<std::string> texts = capture.texts();
        ASSERT_FALSE(texts.empty());
        // rfind with position 0 matches only at the start of the line, so the error number after
        // "can't open, error " is left open.
        EXPECT_EQ(texts.back().rfind(c.error, 0), 0u) << texts.back();
        EXPECT_EQ(find_editor_of(folder_ / c.name, nullptr), nullptr);
    }
}

TEST_F(Jed, AFailedSaveKeepsDirtyButTakesTheNewName)
{
    // The folder has to exist for folder_id to give an id, and is then removed. The id now leads
    // to a place where no file can be created, so the save fails with error 2, no such file or
    // directory.
    const fs::path gone = folder_ / "gone";
    fs::create_directories(gone);
    const short folder = ruvtest::folder_id(gone);
    fs::remove_all(gone);
    t_jed *x = make();
    ASSERT_EQ(settext(x, "new", nullptr), 0);
    object_method(x, S("inserttext"), "!", S("utf-8"));
    ConsoleCapture capture;
    EXPECT_NE((long)(intptr_t)object_method(x, S("saveto"), "kept.txt", (void *)(intptr_t)folder), 0)
        << "a failed save is no success";
    EXPECT_EQ(capture.texts(), std::vector<std::string>{"kept.txt: error 2 creating file"});
    // The text is in no file yet, so it still counts as unsaved even though the title has changed.
    EXPECT_EQ(object_attr_getlong(x, S("dirty")), 1);
    EXPECT_EQ(object_attr_getsym(x, S("title")), S("kept.txt"));
}

TEST_F(Jed, SyntaxComesFromTheOwnerElseTheFileSuffix)
{
    // An owner of "" stands for one that gets the question but gives no answer, so the suffix
    // decides as it does with no owner. A suffix without a known syntax, or no suffix, gives the
    // empty symbol.
    struct Case {
        const char *owner;  // the owner's answer, null: no owner
        const char *file;
        const char *syntax;
    } const cases[] = {
        {nullptr, "a.cp", ".cpp"},
        {nullptr, "a.cpp", ".cpp"},
        {nullptr, "a.js", ".js"},
        {nullptr, "a.lua", ".lua"},
        {nullptr, "f.yazexpr", ".yazexpr"},
        {nullptr, "a.txt", ""},
        {nullptr, "noext", ""},
        {"", "a.js", ".js"},
        {".lua", "a.cp", ".lua"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " owner " + (c.owner ? c.owner : "(none)"));
        // Set before the editor is made, so the answer is ready whenever the editor asks. Null
        // makes owner_getsyntax leave the symbol alone.
        g_log.syntax = c.owner && *c.owner ? c.owner : nullptr;
        t_jed *x = make(c.owner ? make_owner() : nullptr);
        object_method(x, S("filename"), c.file, (void *)0);
        EXPECT_EQ(object_attr_getsym(x, S("syntax")), S(c.syntax));
    }
}

TEST_F(Jed, ScrollAndSelectLineSelectTheirRanges)
{
    t_jed *x = make();
    // Longer than the 1000 characters that selectline takes. The lines start at 0, 37 and 44, the
    // long one ends at 1244, and with its line feed the text has 1245 characters.
    const std::string longline(1200, 'x');
    ASSERT_EQ(
        settext(x, ("0123456789abcdefghijklmnopqrstuvwxyz\nsecond\n" + longline + "\n").c_str(), nullptr), 0);
    // a and b are the message's two arguments, start and end the selection expected. For scroll
    // the end is b - a: -5 and 3 give 8, with the start held to 0, and 5 and 100000 give 99995,
    // held to 1245. selectline counts from 1, takes 0 as the first line and selects nothing at the
    // end of the text for a line past the last.
    struct Case {
        const char *message;
        long a, b;
        int start, end;
    } const cases[] = {
        {"scroll", 10, 30, 10, 20},  // the end is the second argument less the first
        {"scroll", 10, 15, 10, 10},  // ... or the first when that is larger
        {"selectline", 0, 0, 0, 36},    {"selectline", 2, 0, 37, 43},
        {"selectline", 3, 0, 44, 1044},  // at most 1000 characters of a line
        {"scroll", -5, 3, 0, 8},         // out of the text: held to it
        {"scroll", 5, 100000, 5, 1245}, {"selectline", 9999, 0, 1245, 1245},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.message) + " " + std::to_string(c.a));
        object_method(x, S(c.message), (void *)(intptr_t)c.a, (void *)(intptr_t)c.b);
        EXPECT_EQ(selection(x), juce::Range<int>(c.start, c.end));
    }
}

TEST_F(Jed, ErrorsBecomeAnnotationsAndSurviveASyntaxChange)
{
    t_jed *x = make();
    ASSERT_EQ(settext(x, "a\nb\nc\nd\n", nullptr), 0);
    dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("line"), 3);
    dictionary_appendstring(d, S("msg"), "unexpected token");
    atom a, result;
    atom_setobj(&a, d);
    object_method_typed(x, S("seterror"), 1, &a, &result);
    object_free(d);  // the editor keeps a copy
    atom_setlong(&a, 5);
    object_method_typed(x, S("seterror"), 1, &a, &result);  // not a dictionary: ignored
    object_method_typed(x, S("seterror"), 0, nullptr, &result);
    // Goes through the frame on each call instead of keeping a reference, because a change of
    // syntax replaces the text editor and a kept reference would point into the old one.
    auto annotations = [x]() -> const auto &
    {
        return x->frame->getTextEditor()->getContainer().getAnnotations();
    };
    // Still one after three seterror messages: neither the number nor the empty message added an
    // annotation or removed the first.
    ASSERT_EQ(annotations().size(), 1u);
    EXPECT_EQ(annotations()[0]->line, 3);
    EXPECT_EQ(annotations()[0]->column, -1);
    EXPECT_EQ(annotations()[0]->message, "unexpected token");

    // A new syntax rebuilds the editor; text and annotations are carried over.
    object_method(x, S("saveto"), "code.cpp", (void *)(intptr_t)ruvtest::folder_id(folder_));
    EXPECT_EQ(object_attr_getsym(x, S("syntax")), S(".cpp"));
    EXPECT_NE(x->frame->getTextEditor()->getTokeniser(), nullptr);
    EXPECT_EQ(text_of(x), "a\nb\nc\nd\n");
    ASSERT_EQ(annotations().size(), 1u);
    EXPECT_EQ(annotations()[0]->line, 3);

    object_method_typed(x, S("clearerrors"), 0, nullptr, &result);
    EXPECT_TRUE(annotations().empty());
}

TEST_F(Jed, AnnotationDictionariesFillTheirDefaults)
{
    t_jed *x = make();
    JedCodeAnnotationComponent &container = x->frame->getTextEditor()->getContainer();
    // A null or 0 in a case leaves that key out of the dictionary. The line then defaults to 1,
    // the column to -1 and the type to error. An unknown type also becomes error, and an empty
    // description counts as none.
    struct Case {
        const char *type;
        long line, col;
        const char *description;
        int expectType, expectLine, expectCol;
        bool described;
    } const cases[] = {
        {nullptr, 0, 0, nullptr, JedCodeAnnotation::error, 1, -1, false},
        {"warning", 7, 4, "more", JedCodeAnnotation::warning, 7, 4, true},
        {"other", 2, 0, "", JedCodeAnnotation::error, 2, -1, false},
    };
    for (const Case &c : cases) {
        dictionary *d = dictionary_new();
        if (c.type) dictionary_appendsym(d, S("type"), S(c.type));
        if (c.line) dictionary_appendlong(d, S("line"), c.line);
        if (c.col) dictionary_appendlong(d, S("col"), c.col);
        if (c.description) dictionary_appendstring(d, S("description"), c.description);
        JedCodeAnnotation *a = annotation_component_add_annotation_to_editor(&container, d);
        // Freed before the checks, so the annotation must have taken what it needs from the
        // dictionary.
        object_free(d);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->type, c.expectType);
        EXPECT_EQ(a->line, c.expectLine);
        EXPECT_EQ(a->column, c.expectCol);
        EXPECT_EQ(a->hasDescription, c.described);
    }
}

TEST(JedTabs, ConvertTabsFillsToTheNextTabStop)
{
    // The first tab fills columns 0 to 3, "ab" reaches column 6, and the second tab adds two
    // spaces to reach 8. In the next case "abcd" ends exactly on a stop, so the tab adds a full
    // four.
    EXPECT_EQ(convertTabs("\tab\tc", 4), "    ab  c");
    EXPECT_EQ(convertTabs("abcd\te", 4), "abcd    e");
    EXPECT_EQ(convertTabs("no tabs", 4), "no tabs");
}

TEST_F(Jed, TheOwnerIsToldOfSavesAndGetsTheFinalText)
{
    object *owner = make_owner();
    // Made without make(), because this test frees the editor itself to see what the owner is sent
    // at that point.
    t_jed *x = jed_new(owner, 1);
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(settext(x, "draft", nullptr), 0);
    const short folder = ruvtest::folder_id(folder_);

    g_log.edsaveAnswer = 1;  // the owner keeps the text itself
    EXPECT_EQ((long)(intptr_t)object_method(x, S("saveto"), "mine.txt", (void *)(intptr_t)folder), 0);
    EXPECT_EQ(g_log.edsaveText, "draft");
    EXPECT_FALSE(fs::exists(folder_ / "mine.txt"));
    // eddidsave is sent even though the owner kept the text and no file was written.
    EXPECT_EQ(g_log.didSave, std::vector<std::string>{"mine.txt"});

    g_log.edsaveAnswer = 0;  // the file is written
    EXPECT_EQ((long)(intptr_t)object_method(x, S("saveto"), "file.txt", (void *)(intptr_t)folder), 0);
    EXPECT_EQ(ruvtest::read_file(folder_ / "file.txt"), "draft");
    EXPECT_EQ(g_log.didSave, (std::vector<std::string>{"mine.txt", "file.txt"}));

    object_method(x, S("inserttext"), "final ", S("utf-8"));
    // Freeing sends edclose with the text as it is now, including the edit made after the last
    // save: "final draft", 11 characters.
    object_free(x);
    EXPECT_EQ(g_log.closedText, "final draft");
    EXPECT_EQ(g_log.closedLength, 11);
}

TEST_F(Jed, ClosingAsksTheOwnerAfterTheScratchRule)
{
    // A scratch editor sets result to 3 by itself. The owner is asked after that, so its answer
    // replaces the value, as 4 does, while -1 leaves the 3 in place. Without the scratch flag
    // result stays 0 unless the owner changes it.
    struct Case {
        bool owner;
        char scratch;
        short ownerAnswer;
        short result;
    } const cases[] = {
        {false, 0, -1, 0}, {false, 1, -1, 3}, {true, 1, -1, 3}, {true, 1, 4, 4}, {true, 0, 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.owner) + " scratch " + std::to_string(c.scratch));
        g_log.okcloseAnswer = c.ownerAnswer;
        t_jed *x = make(c.owner ? make_owner() : nullptr);
        object_attr_setchar(x, S("scratch"), c.scratch);
        short result = 0;
        char prompt[] = "Save changes to x before closing?";
        object_method(x, S("okclose"), prompt, &result);
        EXPECT_EQ(result, c.result);
    }
}

TEST_F(Jed, CommandsGoToTheOwnerFirstAndFallBackWhenItDeclines)
{
    object *owner = make_owner();
    t_jed *x = make(owner);
    ASSERT_EQ(settext(x, "hello world", nullptr), 0);
    // Selects characters 0 to 5, "hello", which clr then removes.
    object_method(x, S("scroll"), (void *)0, (void *)5);
    atom result;
    ASSERT_EQ(object_method_typed(x, S("clr"), 0, nullptr, &result), RUV_ERR_NONE);
    EXPECT_EQ(text_of(x), " world") << "a command the owner lacks is the editor's own";

    object_method(x, S("scroll"), (void *)0, (void *)6);
    // The owner now claims the copy command. The count shows that it was asked once, and the
    // selection of all six characters of " world" is left as it was.
    g_log.copyAnswer = 1;
    object_method_typed(x, S("copy"), 0, nullptr, &result);
    EXPECT_EQ(g_log.copies, 1);
    EXPECT_EQ(selection(x), juce::Range<int>(0, 6));

    // The selection from the scroll above is still there, which copy needs. redo is off because
    // nothing has been undone.
    struct Case {
        const char *command;
        long enabled;
    } const enabling[] = {{"copy", 1},          {"cut", 1},      {"clr", 1},
                          {"selectall", 1},     {"windsave", 1}, {"redo", 0},
                          {"showfontpanel", 1}, {"lock", 0},     {"copycompressed", 0}};
    for (const Case &c : enabling)
        EXPECT_EQ((long)(intptr_t)object_method(x, S("updatecommand"), S(c.command), nullptr), c.enabled)
            << c.command;
    object_method(x, S("scroll"), (void *)0, (void *)0);
    EXPECT_EQ((long)(intptr_t)object_method(x, S("updatecommand"), S("copy"), nullptr), 0)
        << "nothing selected";
}

TEST_F(Jed, RectanglesStartAt640By480AndFewerThanFourValuesAreRefused)
{
    t_jed *x = make();
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(x, S("rect"), 4, r);
    EXPECT_EQ(std::vector<double>(r + 2, r + 4), (std::vector<double>{640, 480})) << "the window's size too";
    atom av[2];
    // Two values cannot fill a rectangle of four, so both attributes have to return an error
    // instead of taking a part of it.
    atom_setfloat(av, 10);
    atom_setfloat(av + 1, 20);
    EXPECT_NE(object_attr_setvalueof(x, S("rect"), 2, av), RUV_ERR_NONE);
    EXPECT_NE(object_attr_setvalueof(x, S("windowrect"), 2, av), RUV_ERR_NONE);
}

// The dialog provider holds a plain function pointer, so the folder to answer with and what the
// dialog was asked pass through these globals.
fs::path g_saveFolder;
std::string g_proposed;
std::vector<long> g_offeredTypes;

// Plays the user in the save dialog: notes the proposed name and the types offered, then answers
// with the test's folder and "typed.txt". Returning 0 means a place was chosen, and nonzero that
// the dialog was cancelled.
short answer_save(const dialog_request *request, char *name, short *path, long *type)
{
    g_proposed = name;
    // Copies the types, as the request belongs to the caller. A negative count is taken as 0,
    // which keeps the end of the range from falling before its start.
    g_offeredTypes.assign(request->types, request->types + std::max<short>(request->count, 0));
    char unused[MAX_FILENAME_CHARS];
    // Turns the folder's path into the id the dialog has to return; the name part it also yields
    // is not needed.
    if (path_frompathname(g_saveFolder.c_str(), path, unused) != 0) return 1;
    std::strcpy(name, "typed.txt");
    if (type) *type = 0;
    return 0;
}

TEST_F(Jed, TheSaveCommandOfAnUntitledEditorAsksForAPlaceThroughItsWindow)
{
    g_saveFolder = folder_;
    // The provider lives on the stack, so it has to be unset before the test ends. It is unset
    // right after the first save, so answer_save cannot supply the place for the second one.
    dialog_provider provider{nullptr, answer_save, nullptr};
    dialog_setprovider(&provider);
    t_jed *x = make();
    ASSERT_EQ(settext(x, "to be kept", nullptr), 0);
    atom result;
    object_method_typed(x, S("windsave"), 0, nullptr, &result);
    dialog_setprovider(nullptr);
    EXPECT_EQ(g_proposed, "Untitled.txt");
    EXPECT_EQ(g_offeredTypes, std::vector<long>{(long)RUV_FOURCC('T', 'E', 'X', 'T')});
    EXPECT_EQ(ruvtest::read_file(folder_ / "typed.txt"), "to be kept");
    EXPECT_EQ(object_attr_getsym(x, S("title")), S("typed.txt"));

    // Typed at the start of the text, this makes a change that the second windsave has to write to
    // typed.txt, under the name and folder kept from the first.
    ASSERT_EQ(object_method(x, S("inserttext"), "still ", S("utf-8")), nullptr);
    object_method_typed(x, S("windsave"), 0, nullptr, &result);
    EXPECT_EQ(ruvtest::read_file(folder_ / "typed.txt"), "still to be kept")
        << "a named editor saves in place";
    EXPECT_EQ(object_attr_getlong(x, S("dirty")), 0);
}

}  // namespace
