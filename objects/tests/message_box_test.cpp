// The message box in a patcher without a window: what its outlet and the receivers its
// ";" lines name get for each contents and message in, "set", "append" and "prepend"
// (also while its own evaluation runs), the guard against boxes triggering
// themselves, contents of any size, legacy "#P message" lines, the saved form read
// back, and a document with message boxes run by the program without a display.
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "boxes_in_patcher.h"
#include "builtins_support.h"
#include "headless_run.h"
#include "legacy_paste.h"
#include "objects/ui/uiboxes.h"
#include "ruv/attr.h"
#include "ruv/binbuf.h"
#include "ruv/dictionary.h"
#include "ruv/fontinfo.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/loader.h"
#include "ruv/newobj.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_files.h"
#include "test_json.h"

namespace {

using namespace builtins_test;

// Symbols are interned: the same text gives the same pointer. The tests therefore compare classes
// and ids with == against S("...").
symbol *S(const char *s)
{
    return gensym(s);
}

// Adds to the patcher fixture one recorder that ";" lines can reach under the name msgtest_r. What
// it hears is logged with the prefix "r", what leaves a wrapped box's outlet with "o0", so a
// single log shows both routes and their order. A test that needs a box to reach itself binds
// msgtest_self on its own.
class MessageBox : public BoxesInPatcher {
protected:
    void SetUp() override
    {
        BoxesInPatcher::SetUp();
        receiver_ = static_cast<Recorder *>(object_alloc(recorder_class()));
        std::snprintf(receiver_->name, sizeof receiver_->name, "r");
        // A ";" line finds its receiver through the symbol's thing, so this binding alone makes ";
        // msgtest_r ..." work.
        S("msgtest_r")->thing = receiver_;
    }
    void TearDown() override
    {
        // Both names are unbound before the objects go. Symbols outlive the test and thing is a
        // plain pointer, so a binding left here would lead a later test's ";" line to freed
        // memory. msgtest_self is cleared even for tests that never set it, which also covers a
        // test that ended early at a failed ASSERT.
        S("msgtest_r")->thing = nullptr;
        S("msgtest_self")->thing = nullptr;
        if (patcher_) object_free(patcher_);
        // Cleared before the base's TearDown runs, so that it does not meet a pointer to the freed
        // patcher.
        patcher_ = nullptr;
        if (receiver_) object_free(receiver_);
        BoxesInPatcher::TearDown();
    }
    // Makes a box the way a document does, from a dictionary holding its class, text and
    // rectangle. The text goes in as one string, so commas, semicolons and dollar arguments are
    // left for the box to parse. The result may be null, and callers check it.
    object *message(const char *text)
    {
        dictionary *box = dictionary_new();
        dictionary_appendsym(box, S("ruvclass"), S("message"));
        dictionary_appendstring(box, S("text"), text);
        atom r[4];
        // The rectangle is x 10, y 10, width 80, height 22.
        for (int i = 0; i < 4; ++i) atom_setfloat(r + i, i < 2 ? 10 : i == 2 ? 80 : 22);
        dictionary_appendatoms(box, S("patching_rect"), 4, r);
        object *b = made(box);
        // EXPECT and not ASSERT: an ASSERT returns without a value, which does not compile in a
        // function that answers a pointer.
        EXPECT_NE(b, nullptr) << text;
        if (b) {
            EXPECT_EQ(object_classname(b), S("message")) << text;
        }
        return b;
    }
    // The contents as the text attribute shows them. "(none)" stands for a null symbol, so a
    // missing value is told apart from empty contents, which give "".
    static std::string text(object *box)
    {
        symbol *s = object_attr_getsym(box, S("text"));
        return s ? s->name : "(none)";
    }
    // Answers what was logged since the last clearing and empties the log, so consecutive
    // expectations do not see each other's entries. A second call right after the first gives an
    // empty list.
    static Texts take()
    {
        Texts t = log();
        Log::get().clear();
        return t;
    }

    Recorder *receiver_ = nullptr;
};

// One row: the contents, the message sent to the inlet, and the complete log expected from it. An
// empty heard means that nothing at all may be sent.
struct Case {
    const char *contents;
    const char *selector;
    std::vector<atom> in;
    Texts heard;
};

TEST_F(MessageBox, SendsItsContentsTypedByTheirFirstAtomWithDollarArguments)
{
    // A single number goes out as int or float, several atoms led by a number as a list, and a
    // leading word becomes the selector. Commas separate messages; after a ";" the first word
    // names the receiver, which also gets the messages behind later commas, as in "r list 1 2" and
    // "r int 3". Missing arguments count as 0: "setrange $1 $2" with int 5 gives "setrange 5 0".
    // For a selector like foo the selector itself is $1, so with "foo 3" the contents "$1" give
    // foo and "$2" gives 3.
    const Case cases[] = {
        {"1 2 3", "bang", {}, {"o0 list 1 2 3"}},
        {"7", "bang", {}, {"o0 int 7"}},
        {"2.5", "bang", {}, {"o0 float 2.5"}},
        {"foo 1 x", "bang", {}, {"o0 foo 1 x"}},
        {"1, 2 3, go", "bang", {}, {"o0 int 1", "o0 list 2 3", "o0 go"}},
        {"setrange $1 $2", "list", {A(5), A(6)}, {"o0 setrange 5 6"}},
        {"setrange $1 $2", "int", {A(5)}, {"o0 setrange 5 0"}},
        {"$1 $2", "float", {A(1.5)}, {"o0 list 1.5 0"}},
        {"$1", "foo", {A(3)}, {"o0 foo"}},
        {"$2", "foo", {A(3)}, {"o0 int 3"}},
        {"$1", "symbol", {A("bar")}, {"o0 bar"}},
        {"a; msgtest_r b 1", "bang", {}, {"o0 a", "r b 1"}},
        {"; msgtest_r 1 2, 3", "int", {A(9)}, {"r list 1 2", "r int 3"}},
        {"; msgtest_r $1; msgtest_r x $3", "list", {A(4), A(5), A(6)}, {"r int 4", "r x 6"}},
        {"", "bang", {}, {}},
    };
    for (const Case &c : cases) {
        Box box(message(c.contents));
        ASSERT_TRUE(box) << c.contents;
        // Cleared after the box is made, so that only the answer to the message below is compared.
        Log::get().clear();
        box.message(0, c.selector, c.in);
        EXPECT_EQ(take(), c.heard) << c.contents << " <- " << c.selector;
        // Arguments are put into what is sent, not into the contents: after "5 6" the box still
        // reads "setrange $1 $2".
        EXPECT_EQ(text(box.obj()), c.contents) << "shown as typed";
    }
    ConsoleCapture cap;
    // A name bound to nothing costs one console message and does not end the evaluation: the next
    // line still reaches msgtest_r.
    Box unbound(message("; msgtest_nobody x; msgtest_r y"));
    unbound.bang();
    EXPECT_EQ(take(), Texts{"r y"});
    EXPECT_EQ(cap.texts(), Texts{"msgtest_nobody: no such object"});
}

TEST_F(MessageBox, SetAppendAndPrependChangeTheContentsSilently)
{
    Box box(message("1 2"));
    ASSERT_TRUE(box);
    struct Step {
        const char *selector;
        std::vector<atom> in;
        const char *shown;
        Texts heard;  // at a bang afterwards
    };
    // The rows run on one box, each starting from the contents the row before left, so their order
    // matters: "1 2" becomes "1 2 3", then "go 1 2 3". A "$1" arriving by "set" acts as an
    // argument afterwards and gives 0 at a bang. An appended ";" joins the word before it and is
    // shown with a carriage return after it. "set" without atoms empties the box, and appending to
    // empty contents adds no leading space.
    const Step steps[] = {
        {"append", {A(3)}, "1 2 3", {"o0 list 1 2 3"}},
        {"prepend", {A("go")}, "go 1 2 3", {"o0 go 1 2 3"}},
        {"set", {A("a"), A("$1")}, "a $1", {"o0 a 0"}},
        {"append", {A(";"), A("msgtest_r"), A("z")}, "a $1;\rmsgtest_r z", {"o0 a 0", "r z"}},
        {"set", {}, "", {}},
        {"append", {A("b")}, "b", {"o0 b"}},
    };
    for (const Step &s : steps) {
        Log::get().clear();
        box.message(0, s.selector, s.in);
        // Taken before the bang below, since the bang's own output would hide anything the change
        // had sent.
        EXPECT_EQ(take(), Texts{}) << s.selector << ": nothing is sent";
        EXPECT_EQ(text(box.obj()), s.shown) << s.selector;
        box.bang();
        EXPECT_EQ(take(), s.heard) << s.selector;
    }
}

// The text field a view or the typing asks for, whatever the box did before: it holds
// the contents' text and takes typing like an object box's text.
TEST_F(MessageBox, ItsTextFieldHoldsTheContentsAndIsTypedLikeAnObjectBox)
{
    // What is done to a fresh box before its text field is first asked for, and the text expected
    // in the field, in the box and in its output.
    struct Step {
        const char *what;
        std::function<void(Box &)> before;
        const char *shown;
    };
    const Step steps[] = {
        {"nothing", [](Box &) {}, "1 2 3"},
        {"a bang", [](Box &b) { b.bang(); }, "1 2 3"},
        {"a click",
         [](Box &b) {
             using Press = long (*)(object *, object *, double, double, long);
             // The method is called through a pointer with its full signature, because the two
             // coordinates are doubles and must be passed as such. There is no view to hand over,
             // hence the null second argument.
             auto press = reinterpret_cast<Press>(zgetfn(b.obj(), S("mousedown")));
             // A failed ASSERT in here leaves only the lambda; the checks after s.before(box)
             // still run.
             ASSERT_NE(press, nullptr);
             press(b.obj(), nullptr, 5, 5, 0);
         },
         "1 2 3"},
        {"a save",
         [](Box &b) {
             dictionary *d = dictionary_new();
             jbox_appendtodictionary(reinterpret_cast<jbox *>(b.obj()), d);
             const char *saved = nullptr;
             // The string is read and compared before the dictionary it came from is freed.
             EXPECT_EQ(dictionary_getstring(d, S("text"), &saved), RUV_ERR_NONE);
             EXPECT_STREQ(saved, "1 2 3");
             object_free(d);
         },
         "1 2 3"},
        {"an append", [](Box &b) { b.message(0, "append", {A(4)}); }, "1 2 3 4"},
        {"a text colour",
         [](Box &b) {
             atom c[4];
             for (int i = 0; i < 4; ++i) atom_setfloat(c + i, i == 3 ? 1 : 0.5);
             object_attr_setvalueof(b.obj(), S("textcolor"), 4, c);
         },
         "1 2 3"},
    };
    for (const Step &s : steps) {
        Box box(message("1 2 3"));
        ASSERT_TRUE(box) << s.what;
        s.before(box);
        // Some of the steps make the box send. Their output is dropped here, so the expectation at
        // the end sees only the final bang.
        Log::get().clear();
        object *field = jbox_get_textfield(box.obj());
        ASSERT_NE(field, nullptr) << s.what;
        char *shown = nullptr;
        // The field writes the address of its text into shown; the test only reads it and does not
        // free it.
        object_method(field, S("gettextptr"), &shown, nullptr);
        EXPECT_STREQ(shown, s.shown) << s.what;
        const std::pair<const char *, char> rules[] = {{"editwhenunlocked", 1},
                                                       {"autofixwidth", 1},
                                                       {"editonclick", 0},
                                                       {"wantsreturn", 0},
                                                       {"ready", 1}};
        for (const auto &[rule, value] : rules)
            EXPECT_EQ(object_attr_getchar(field, S(rule)), value) << s.what << ": " << rule;
        EXPECT_EQ(text(box.obj()), s.shown) << s.what;
        box.bang();
        // The expected entry can be built from the shown text because each row's contents begin
        // with a number and have several atoms, so they go out as a list: after the append, "o0
        // list 1 2 3 4".
        EXPECT_EQ(take(), Texts{std::string("o0 list ") + s.shown}) << s.what;
    }
}

TEST_F(MessageBox, ARunningEvaluationKeepsTheContentsItStartedWith)
{
    // With 8 coming in, "first" leaves the outlet, then the box sets itself to "gone" and appends
    // "more", and the last line must still send "still 8". An evaluation reading the live contents
    // would lose that line once "set" had replaced them. The bang afterwards shows that the
    // changes did take effect.
    Box box(message("first; msgtest_self set gone; msgtest_self append more; msgtest_r still $1"));
    ASSERT_TRUE(box);
    // The name is bound to the box before the send, as the receivers are looked up while the
    // contents are evaluated.
    S("msgtest_self")->thing = box.obj();
    box.send(0, 8);
    EXPECT_EQ(take(), (Texts{"o0 first", "r still 8"}));
    EXPECT_EQ(text(box.obj()), "gone more");
    box.bang();
    EXPECT_EQ(take(), Texts{"o0 gone more"});
}

TEST_F(MessageBox, ABoxTriggeringItselfStopsAtTheGuard)
{
    // Through a cord from its outlet to its inlet, and through ";" lines naming it
    // (twice each: the guard must not let every level start again).
    for (const char *contents : {"bang", "; msgtest_self bang; msgtest_self bang"}) {
        object *b = message(contents);
        ASSERT_NE(b, nullptr);
        // Only the contents "bang" need a cord, from outlet 0 back to inlet 0. The other contents
        // reach the box by its name.
        const bool cord = !std::strcmp(contents, "bang");
        EXPECT_TRUE(!cord || jpatcher_doconnectobj(patcher_, b, 0, b, 0)) << "a cord to itself";
        S("msgtest_self")->thing = b;
        ConsoleCapture cap;
        // That this call returns at all is part of the test: without a guard the box would call
        // itself until the stack ran out.
        typedmess(b, S("bang"), 0, nullptr);
        const Texts said = cap.texts();
        ASSERT_FALSE(said.empty()) << contents;
        // Only the first console message is compared; how many follow is left open.
        EXPECT_NE(said.front().find("stack overflow"), std::string::npos) << contents;
        // Unbound before the box is freed, so that the name does not point to it in the next
        // round.
        S("msgtest_self")->thing = nullptr;
        object_free(b);
    }
    // A new box must evaluate normally, which shows that tripping the guard leaves no lasting
    // block behind.
    Box after(message("ok"));
    after.bang();
    EXPECT_EQ(take(), Texts{"o0 ok"}) << "evaluations run again afterwards";
}

TEST_F(MessageBox, ContentsOfAnySizeEvaluate)
{
    // 20000 single digits, 0 to 9 over and over, with a space between each two: a text of 39999
    // characters. A fixed buffer anywhere between "set", saving and sending would cut it short.
    std::vector<atom> big;
    std::string shown;
    for (int i = 0; i < 20000; ++i) {
        big.push_back(A(i % 10));
        shown += (i ? " " : "") + std::to_string(i % 10);
    }
    Box box(message(""));
    ASSERT_TRUE(box);
    // The box starts empty and gets its contents as atoms through "set", so the text compared
    // below is one it had to write out itself.
    box.message(0, "set", big);
    dictionary *saved = dictionary_new();
    jbox_appendtodictionary(reinterpret_cast<jbox *>(box.obj()), saved);
    const char *t = nullptr;
    EXPECT_EQ(dictionary_getstring(saved, S("text"), &t), RUV_ERR_NONE);
    EXPECT_EQ(std::string(t ? t : ""), shown) << "saved whole";
    object_free(saved);
    box.bang();
    const Texts heard = take();
    // All the atoms must leave in one list, not in several pieces.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], "o0 list " + shown);
}

TEST_F(MessageBox, LegacyLinesKeepTheRectangleFontAndText)
{
    // One legacy line, what the box made from it must show, and what it sends for the list in; an
    // empty in means a bang is the message tested.
    struct Legacy {
        std::string line;
        double x, width;
        const char *text;
        std::vector<atom> in;
        Texts heard;
    };
    // The numbers after "message" are x, y, width and a font number. In the first row x is 20, the
    // width 80 and the font number 9, which fontinfo_getsize turns into the size expected below. A
    // backslash keeps the "$" or ";" behind it as part of the contents; the last, bare ";" ends
    // the line. In the shown text the backslashes are gone.
    const Legacy cases[] = {
        {"#P message 20 30 80 9 setrange \\$1 \\$2;",
         20,
         80,
         "setrange $1 $2",
         {A(1), A(2)},
         {"o0 setrange 1 2"}},
        {"#P message 40 50 120 9 \\; msgtest_r go;", 40, 120, "; msgtest_r go", {}, {"r go"}},
    };
    for (const Legacy &c : cases) {
        // Null also when the line made more than one box, so from here on b is the only box the
        // paste added.
        object *b = paste_legacy(patcher_, c.line);
        ASSERT_NE(b, nullptr) << c.line;
        ASSERT_EQ(object_classname(b), S("message"));
        EXPECT_EQ(text(b), c.text);
        rect r{};
        jbox_get_patching_rect(b, &r);
        EXPECT_EQ(r.x, c.x);
        EXPECT_EQ(r.width, c.width);
        // The line carries no height, so there is no exact value to compare.
        EXPECT_GT(r.height, 0) << "the box takes its text's height";
        EXPECT_EQ(jbox_get_fontsize(b), fontinfo_getsize(9));
        Box box(b);
        Log::get().clear();
        box.list(0, c.in);
        // For a row without arguments the empty list above is not what is tested: whatever it
        // caused is dropped and a bang is sent in its place.
        if (c.in.empty()) {
            Log::get().clear();
            box.bang();
        }
        EXPECT_EQ(take(), c.heard) << c.line;
    }
}

TEST_F(MessageBox, TheSavedFormReadsBackWithItsDollarArguments)
{
    struct Saved {
        const char *contents;
        Texts heard;  // from the list 5 6
    };
    // Each box is saved, freed, made again from the saved dictionary and then sent the list 5 6.
    // In "$1 is" the argument decides the type: with 5 in place the first atom is a number, so a
    // list "5 is" goes out. "$2; msgtest_r $1" sends 6 from the outlet and 5 to the receiver.
    for (const auto &[contents, heard] :
         {Saved{"setrange $1 $2", {"o0 setrange 5 6"}}, Saved{"$1 is", {"o0 list 5 is"}},
          Saved{"$2; msgtest_r $1", {"o0 int 6", "r int 5"}}}) {
        object *b = message(contents);
        ASSERT_NE(b, nullptr);
        atom colour[4];
        // The colour is 0, 0.25, 0.5, 1. The check below reads the third value, 0.5, which
        // floating point holds exactly, so it can be compared with ==.
        for (int i = 0; i < 4; ++i) atom_setfloat(colour + i, i == 3 ? 1 : 0.25 * i);
        object_attr_setvalueof(b, S("bgcolor"), 4, colour);
        dictionary *saved = dictionary_new();
        jbox_appendtodictionary(reinterpret_cast<jbox *>(b), saved);
        const char *t = nullptr;
        ASSERT_EQ(dictionary_getstring(saved, S("text"), &t), RUV_ERR_NONE) << contents;
        EXPECT_STREQ(t, contents);
        long ac = 0;
        atom *av = nullptr;
        ASSERT_EQ(dictionary_getatoms(saved, S("bgcolor"), &ac, &av), RUV_ERR_NONE);
        ASSERT_EQ(ac, 4);
        EXPECT_EQ(atom_getfloat(av + 2), 0.5);
        // The first box is gone before the second is made, so the second can draw on nothing but
        // the saved dictionary.
        object_free(b);
        Box again(made(saved));
        ASSERT_TRUE(again) << contents;
        EXPECT_EQ(text(again.obj()), contents);
        again.list(0, {A(5), A(6)});
        EXPECT_EQ(take(), heard) << contents;
    }
}

TEST_F(MessageBox, EveryAttributeOfTheCreationTextIsReadBackAndSaved)
{
    // The creation text is passed through "%s" and not as the format itself, so that nothing in it
    // is read as a format directive.
    object *b = newobject_sprintf(
        reinterpret_cast<object *>(patcher_), "%s",
        "@ruvclass message @patching_rect 10. 10. 120. 24. @bgcolor 0.2 0.5 0.8 1. "
        "@textcolor 1. 1. 0.5 1. @fontname Arial @fontsize 14. @fontface 1 @textjustification 1 "
        "@text \"hello 1\"");
    ASSERT_NE(b, nullptr);
    dictionary *saved = dictionary_new();
    jbox_appendtodictionary(reinterpret_cast<jbox *>(b), saved);
    // The values are written as atom_gettext prints them, so the comparison covers their types
    // too: a whole float ends in a point ("14."), an int does not ("1"), and a text with a space
    // comes back in quotes.
    const std::pair<const char *, const char *> keys[] = {{"patching_rect", "10. 10. 120. 24."},
                                                          {"bgcolor", "0.2 0.5 0.8 1."},
                                                          {"textcolor", "1. 1. 0.5 1."},
                                                          {"fontname", "Arial"},
                                                          {"fontsize", "14."},
                                                          {"fontface", "1"},
                                                          {"textjustification", "1"},
                                                          {"text", "\"hello 1\""}};
    for (const auto &[key, value] : keys) {
        long ac = 0;
        atom *av = nullptr;
        ASSERT_EQ(dictionary_getatoms(saved, S(key), &ac, &av), RUV_ERR_NONE) << key;
        char *t = nullptr;
        long size = 0;
        // With a null pointer and size 0 the function allocates the text itself, and the caller
        // frees it with sysmem_freeptr. The atoms in av stay with the dictionary and are not
        // freed.
        atom_gettext(ac, av, &size, &t, 0);
        EXPECT_STREQ(t, value) << key;
        sysmem_freeptr(t);
        long rac = 0;
        atom *rav = nullptr;
        // The text is compared in its saved form only; every other key is also read back from the
        // live box, where both the atoms and their text are the caller's to free.
        if (std::strcmp(key, "text") != 0) {
            ASSERT_EQ(object_attr_getvalueof(b, S(key), &rac, &rav), RUV_ERR_NONE) << key;
            t = nullptr;
            atom_gettext(rac, rav, &size, &t, 0);
            EXPECT_STREQ(t, value) << key << " read back";
            sysmem_freeptr(t);
            sysmem_freeptr(rav);
        }
    }
    object_free(saved);
}

// The entry of the document's box of that id, or of its message box when none is named:
// the patcher's saved form, or the file's.
dictionary *box_entry(dictionary *doc, const char *id)
{
    object *patcher = nullptr;
    long n = 0;
    atom *boxes = nullptr;
    // A null document, or one without a patcher or boxes, gives null, so callers can pass on a
    // failed load and check only the result.
    if (!doc || dictionary_getdictionary(doc, S("patcher"), &patcher) != RUV_ERR_NONE ||
        dictionary_getatoms(reinterpret_cast<dictionary *>(patcher), S("boxes"), &n, &boxes) != RUV_ERR_NONE)
        return nullptr;
    for (long i = 0; i < n; ++i) {
        object *entry = nullptr, *box = nullptr;
        if (atom_gettype(boxes + i) != atomtype_obj) continue;
        entry = static_cast<object *>(atom_getobj(boxes + i));
        // Each element of "boxes" is a dictionary that wraps the box's own one under "box".
        // Elements of another shape are skipped.
        if (dictionary_getdictionary(reinterpret_cast<dictionary *>(entry), S("box"), &box) != RUV_ERR_NONE)
            continue;
        symbol *cls = nullptr, *its = nullptr;
        auto *d = reinterpret_cast<dictionary *>(box);
        // With an id the id alone decides; without one the first box of class message in document
        // order is taken. The dictionary answered still belongs to doc: callers must not free it
        // or use it after doc is freed.
        if (id ? dictionary_getsym(d, S("id"), &its) == RUV_ERR_NONE && its == S(id)
               : dictionary_getsym(d, S("ruvclass"), &cls) == RUV_ERR_NONE && cls == S("message"))
            return d;
    }
    return nullptr;
}

dictionary *message_entry(dictionary *doc)
{
    return box_entry(doc, nullptr);
}

// A fixture document opened, its saved form, and the file's own.
struct OpenedAndSaved {
    // Stops at the first step that fails and leaves the remaining pointers null, so a test must
    // check patcher before it uses the rest.
    explicit OpenedAndSaved(const char *fixture)
    {
        const std::string file = std::string(RUV_FIXTURES_DIR) + "/documents/" + fixture;
        short path = 0;
        char name[MAX_FILENAME_CHARS];
        if (path_frompathname(file.c_str(), &path, name) != 0) return;
        patcher = static_cast<jpatcher *>(fileload(name, path));
        if (!patcher) return;
        saved = dictionary_new();
        jpatcher_appendtodictionary(patcher, saved);
        // Parsed straight from the file and not taken from the patcher, so a key lost in loading
        // shows up as a difference from saved.
        original = ruvtest::dictionary_from_json(ruvtest::read_file(file).c_str());
    }
    // Frees only what the constructor got as far as making.
    ~OpenedAndSaved()
    {
        if (original) object_free(original);
        if (saved) object_free(saved);
        if (patcher) object_free(patcher);
    }
    // The struct owns its three objects through plain pointers; a copy would free them a second
    // time.
    OpenedAndSaved(const OpenedAndSaved &) = delete;
    OpenedAndSaved &operator=(const OpenedAndSaved &) = delete;

    jpatcher *patcher = nullptr;
    dictionary *saved = nullptr;
    dictionary *original = nullptr;
};

TEST_F(MessageBox, ADocumentOpenedAndSavedGivesBackItsKeys)
{
    OpenedAndSaved doc("message_box.ruvpat");
    ASSERT_NE(doc.patcher, nullptr);
    dictionary *was = message_entry(doc.original), *now = message_entry(doc.saved);
    ASSERT_TRUE(was && now);
    // Strings, numbers and lists alike are read as atoms and compared as text, so one loop serves
    // all four keys.
    for (const char *key : {"id", "text", "bgcolor", "patching_rect"}) {
        long ac = 0, bc = 0;
        atom *av = nullptr, *bv = nullptr;
        ASSERT_EQ(dictionary_getatoms(was, S(key), &ac, &av), RUV_ERR_NONE) << key;
        ASSERT_EQ(dictionary_getatoms(now, S(key), &bc, &bv), RUV_ERR_NONE) << key;
        char *a = nullptr, *b = nullptr;
        long size = 0;
        atom_gettext(ac, av, &size, &a, 0);
        atom_gettext(bc, bv, &size, &b, 0);
        EXPECT_STREQ(a, b) << key;
        sysmem_freeptr(a);
        sysmem_freeptr(b);
    }
}

TEST(MessageBoxDocument, RunsWithoutAWindow)
{
    const std::string doc = std::string(RUV_FIXTURES_DIR) + "/documents/message_box.ruvpat";
    const std::string out = run_program_until(doc, "print: done");
    EXPECT_EQ(out.find("no such object"), std::string::npos) << out;
    // Each entry has a newline at both ends, so it matches a whole line of output and not a part
    // of a longer one.
    const char *const lines[] = {"\nprint: hello 0\n", "\nprint: 1 2\n", "\nprint: named there\n",
                                 "\nprint: done\n"};
    size_t at = 0;
    for (const char *line : lines) {
        const size_t found = out.find(line, at);
        EXPECT_NE(found, std::string::npos) << line << " in order in:\n" << out;
        // The search goes on from the start of the match, not from its end: the newline that
        // closes one line is also the one that opens the next, and skipping it would miss lines
        // that follow directly. After a miss the position stays, so the remaining lines are still
        // looked for.
        if (found != std::string::npos) at = found;
    }
}

// Saved texts that begin with a dollar argument: read from a document, each substitutes
// as it does once typed, and a quoted word typing keeps whole stays whole.
TEST(MessageBoxDocument, SavedTextsBeginningWithADollarArgumentSubstituteAsTyped)
{
    const std::string doc = std::string(RUV_FIXTURES_DIR) + "/documents/message_dollar_first.ruvpat";
    const std::string out = run_program_until(doc, "print: done");
    // The order of the entries is not checked, but the first one asks for two lines directly after
    // each other. In the last one a "$1" kept as it is stands beside a substituted 3.
    for (const char *line :
         {"\nfruit: 3 apples\nfruit: 3 pears\n", "\nx: 3 x\n", "\nswap: 0 3\n", "\nkept: $1 kept 3\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << " in:\n" << out;
}

TEST_F(MessageBox, DollarTextsOfADocumentAreShownAndSavedAsTheyStand)
{
    OpenedAndSaved doc("message_dollar_first.ruvpat");
    ASSERT_NE(doc.patcher, nullptr);
    for (const char *id : {"obj-4", "obj-5", "obj-6", "obj-7"}) {
        SCOPED_TRACE(id);
        dictionary *was = box_entry(doc.original, id), *now = box_entry(doc.saved, id);
        ASSERT_TRUE(was && now);
        const char *a = nullptr, *b = nullptr;
        // Reading with dictionary_getstring also checks the kind of the entry: it must be one
        // string in the file and in the saved form.
        ASSERT_EQ(dictionary_getstring(was, S("text"), &a), RUV_ERR_NONE);
        ASSERT_EQ(dictionary_getstring(now, S("text"), &b), RUV_ERR_NONE) << "saved as a string";
        EXPECT_STREQ(a, b);
        EXPECT_EQ(text(jpatcher_getboxfromid(doc.patcher, S(id))), a);
    }
}

// An abstraction's arguments in the texts and attributes of its message and comment
// boxes: shown and sent with the arguments in place, saved with the words given.
TEST_F(MessageBox, AnAbstractionsArgumentsReachItsMessageAndCommentBoxesAndTheWordsGivenAreSaved)
{
    const std::filesystem::path folder = ruvtest::scratch_folder("argued-abstraction");
    // #1 and #2 stand for the first and second argument. Two boxes use them, one of these also in
    // its hint, and the third has none, to show that a text without arguments is left alone.
    ruvtest::write_file(folder / "argued.ruvpat", R"({"patcher": {"boxes": [
        {"box": {"id": "obj-1", "ruvclass": "message", "text": "set #2 #1", "hint": "#2",
                 "patching_rect": [20, 10, 100, 22]}},
        {"box": {"id": "obj-2", "ruvclass": "comment", "text": "about #2", "patching_rect": [20, 60, 100, 22]}},
        {"box": {"id": "obj-3", "ruvclass": "message", "text": "plain words", "patching_rect": [20, 110, 100, 22]}}],
      "lines": []}})");
    // The folder must be searchable and the comment class set up before the holder box is made,
    // because making it looks up "argued" by name and builds the boxes inside.
    ASSERT_EQ(path_addnamed(PATH_LIST_SEARCH, folder.c_str(), 0, 0), 0);
    comment_initclass();
    dictionary *entry = dictionary_new();
    dictionary_appendsym(entry, S("ruvclass"), S("newobj"));
    // The first word names the abstraction, the others are its arguments: #1 is 0.25 and #2 is
    // hello, so "set #2 #1" becomes "set hello 0.25".
    dictionary_appendstring(entry, S("text"), "argued 0.25 hello");
    object *holder = made(entry);
    ASSERT_NE(holder, nullptr);
    auto *p = reinterpret_cast<jpatcher *>(jbox_get_object(holder));
    ASSERT_EQ(object_classname(p), S("jpatcher"));
    object *msg = jpatcher_getboxfromid(p, S("obj-1"));
    object *note = jpatcher_getboxfromid(p, S("obj-2"));
    object *plain = jpatcher_getboxfromid(p, S("obj-3"));
    ASSERT_TRUE(msg && note && plain);
    ASSERT_EQ(object_classname(msg), S("message"));
    ASSERT_EQ(object_classname(note), S("comment"));
    EXPECT_EQ(text(msg), "set hello 0.25");
    EXPECT_EQ(text(plain), "plain words");
    EXPECT_STREQ(jbox_get_hintstring(msg), "hello");
    EXPECT_EQ(object_attr_get(plain, S("frozen_text")), nullptr) << "nothing replaced: nothing kept";

    // Saved with the words given while the patcher keeps the frozen texts, with the
    // arguments in place when it does not; an attribute keeps its words either way.
    const struct {
        // The third row repeats the first: saving once with the arguments in place must not
        // discard the words given, which have to return when the setting is turned on again.
        long save_frozen;
        const char *message, *comment;
    } cases[] = {{1, "set #2 #1", "about #2"}, {0, "set hello 0.25", "about hello"}, {1, "set #2 #1", "about #2"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.save_frozen);
        object_attr_setlong(p, S("save_frozen_text"), c.save_frozen);
        auto saved = [](object *box, const char *key) {
            dictionary *d = dictionary_new();
            object_method(box, S("appendtodictionary"), d);
            object *inner = nullptr;
            // The box may write its keys under a "box" entry or directly into d; either form is
            // accepted.
            dictionary *boxd = dictionary_getdictionary(d, S("box"), &inner) == 0 && inner
                                   ? reinterpret_cast<dictionary *>(inner)
                                   : d;
            std::string out = "(none)";
            const char *t = nullptr;
            symbol *sym = nullptr;
            // The value is looked for as a string first and then as a symbol; "(none)" means it
            // was neither. It is copied into out because t points at text that does not have to
            // outlive d, which is freed before the return.
            if (dictionary_entryisstring(boxd, S(key)) && dictionary_getstring(boxd, S(key), &t) == 0 && t)
                out = t;
            else if (dictionary_getsym(boxd, S(key), &sym) == 0 && sym)
                out = sym->name;
            object_free(d);
            return out;
        };
        EXPECT_EQ(saved(msg, "text"), c.message);
        EXPECT_EQ(saved(note, "text"), c.comment);
        EXPECT_EQ(saved(plain, "text"), "plain words");
        EXPECT_EQ(saved(msg, "hint"), "#2");
    }
    // The holder goes first, while its file is still in place and on the search path; then the
    // path entry is removed, and the folder last.
    object_free(holder);
    path_remove(PATH_LIST_SEARCH, ruvtest::folder_id(folder), 0);
    std::filesystem::remove_all(folder);
}

}  // namespace
