// Tests of the help overlay: the operator file names, tag stripping (malformed
// descriptions kept as written), the module domain, the overlay's patcher as built
// for a box, the operator's own help patcher found along the search path in its
// place, and the documentation that the name link and the "i" button open.
#include "ruv/helpover.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "objects/ui/uiboxes.h"
#include "projects/helpover_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/qelem.h"
#include "ruv/registry.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace fs = std::filesystem;

namespace {

// EXPECT_EQ on two symbols compares pointers, so these tests rely on gensym giving the same symbol
// for the same text.
symbol *S(const char *s)
{
    return gensym(s);
}

TEST(HelpOver, OperatorNamesMapToFileNames)
{
    // The last five rows come back unchanged: a word, a lone "=", "++", the empty name, and
    // "noteq", which is already a file name. Only a whole name is mapped, so "++" does not become
    // two of "plus".
    const std::pair<const char *, const char *> table[] = {
        {"+", "plus"}, {"-", "minus"}, {"*", "times"},  {"/", "div"},      {"%", "mod"},  {">", "gt"},
        {"<", "lt"},   {"==", "eq"},   {"!=", "noteq"}, {"<=", "lte"},     {">=", "gte"}, {"cycle", "cycle"},
        {"=", "="},    {"++", "++"},   {"", ""},        {"noteq", "noteq"}};
    for (const auto &[name, file] : table) EXPECT_EQ(map_objectname_to_filename(S(name)), S(file)) << name;
}

TEST(HelpOver, StrippingTagsKeepsTheTextAndRefusesWhatIsNotWellFormed)
{
    struct Case {
        const char *text;
        long answer;
        const char *out;  // what the buffer holds (unchanged for a refusal)
    };
    // White space at the start goes, an inner run becomes one space and a run at the end leaves
    // one. Double quotes turn into single ones, and the TEXT_HERE placeholder vanishes with its
    // tags. The last refusal has as many closing tags as opening ones, but in the wrong order.
    const Case cases[] = {
        {"plain words", 0, "plain words"},
        {"<b>bold</b> word", 0, "bold word"},
        {"  spread \n\t out  ", 0, "spread out "},
        {"say \"hi\"", 0, "say 'hi'"},
        {"one<i>TEXT_HERE</i> two", 0, "one two"},
        {"x &lt; y &amp; z", 0, "x < y & z"},
        {"a < b", -1, "untouched"},
        {"an <b>open tag", -1, "untouched"},
        {"a & b", -1, "untouched"},
        {"</desc><desc>", -1, "untouched"},
    };
    for (const Case &c : cases) {
        // The function is given no buffer size, so the caller must provide the room. The floor of
        // 16 is for "untouched", which needs 10 bytes where "a < b" alone would give 6.
        std::vector<char> out(std::max<size_t>(std::strlen(c.text), 16) + 1, 0);
        // Filled beforehand so that a refusal can be seen to leave the buffer as it was.
        std::strcpy(out.data(), "untouched");
        EXPECT_EQ(helpover_strip_tags(c.text, out.data()), c.answer) << c.text;
        EXPECT_STREQ(out.data(), c.out) << c.text;
    }
}

TEST(HelpOver, ALongDescriptionIsStrippedWhole)
{
    std::string text;
    while (text.size() < 100 * 1024) text += "<p>word</p>";
    // Exactly the input's length and its terminator: stripping must never make the text longer
    // than it was.
    std::vector<char> out(text.size() + 1, 0);
    ASSERT_EQ(helpover_strip_tags(text.c_str(), out.data()), 0);
    const std::string got = out.data();
    EXPECT_EQ(got.rfind("word word", 0), 0u);
    // Each "<p>word</p>" is 11 characters and yields "word" and a space, with no space after the
    // last. The loop stops at 9310 nodes (102410 characters), so 9310 * 5 - 1 = 46549 are
    // expected.
    EXPECT_EQ(got.size(), (text.size() / 11) * 5 - 1) << "every node's text, one space between";
}

TEST(HelpOver, TheDomainIsTheFirstModule)
{
    struct Case {
        const char *entry;  // "@module ..." text, or null for no dictionary
        const char *domain;
    };
    // With several names after @module only the first counts. An entry without @module and a null
    // dictionary both give the empty symbol, not null.
    const Case cases[] = {
        {"@module dsp common", "dsp"}, {"@module tzl", "tzl"}, {"@other 1", ""}, {nullptr, ""}};
    for (const Case &c : cases) {
        dictionary *d = c.entry ? dictionary_sprintf("%s", c.entry) : nullptr;
        EXPECT_EQ(yaz_class_info_get_domain(d), S(c.domain)) << (c.entry ? c.entry : "none");
        if (d) object_free(d);
    }
}

// The application object, as far as the overlay asks it to show documents.
struct App {
    // The object header comes first, so that the object functions can take an App pointer as an
    // object.
    object ob;
};
std::vector<std::string> g_shown;

// Addresses of the freed objects, in the order they went. They are only compared, since nothing
// may be read through them any more.
std::vector<void *> g_freed;

// Reaches the App only for objects it was attached to with object_attach_byptr_register;
// notifications other than "free" are dropped.
void app_notify(App *, symbol *, symbol *message, void *sender, void *)
{
    if (message == gensym("free")) g_freed.push_back(sender);
}

// Joins the arguments with "|", so a request with two symbols would read "a|b" and could not pass
// for one with a single name. Each argument is taken to be a symbol.
void app_showdoc(App *, symbol *, long ac, atom *av)
{
    std::string shown;
    for (long i = 0; i < ac; ++i) shown += std::string(i ? "|" : "") + atom_getsym(av + i)->name;
    g_shown.push_back(shown);
}

class HelpOverlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        jpatcher_api_init();
        jnewobj_initclass();
        comment_initclass();
        ASSERT_EQ(path_addnamed(PATH_LIST_SEARCH, RUV_BUNDLES_DIR, 0, 0), 0);
        nametab_add(S("vell.button"), S("vellwidgets"), nullptr, 0);
        // SetUp runs before each test, but the static initialiser runs once, so the class is made
        // and registered a single time in the process.
        static ruvclass *app_class = [] {
            ruvclass *c = class_new("helpovertest_app", nullptr, nullptr, sizeof(App), nullptr, 0);
            class_addmethod(c, reinterpret_cast<method>(app_showdoc), "showdoc", atomtype_gimme, 0);
            class_addmethod(c, reinterpret_cast<method>(app_notify), "notify", atomtype_cant, 0);
            class_register(S("nobox"), c);
            return c;
        }();
        app = static_cast<App *>(object_alloc(app_class));
        saved_app = S("ruv")->thing;
        // The overlay's showdoc request goes to whatever is bound to "ruv", so the App has to be
        // there before a link or button is used. TearDown puts the old binding back.
        S("ruv")->thing = app;
        g_shown.clear();
        g_freed.clear();
        patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher, nullptr);
        // The box the overlay explains. It lives in the patcher, which frees it in TearDown unless
        // a test has freed it before.
        box = newobject_sprintf(patcher, "@ruvclass comment @patching_rect 40 40 60 20 @text op");
        ASSERT_NE(box, nullptr);
    }
    void TearDown() override
    {
        // Deferred work is run first, while the App and the patcher it may use still exist. The
        // App goes last, after "ruv" no longer points to it.
        sched_dequeue();
        if (patcher) object_free(patcher);
        S("ruv")->thing = saved_app;
        object_free(app);
    }
    // Returns a plain object because the result may be a jpatcher instead of a helpover. The
    // caller frees it, unless the overlay ends by itself or with its box.
    object *overlay(const char *name, const char *description)
    {
        return static_cast<object *>(
            object_new(S("nobox"), S("helpover"), nullptr, S("yaz"), box, S(name), description));
    }
    // The overlay's boxes of the class, in the patcher's order.
    static std::vector<object *> boxes(object *o, const char *cls)
    {
        std::vector<object *> found;
        // The cast holds only for a real helpover, so a test that may get a help patcher must
        // check the class name first. An overlay without a patcher gives an empty list.
        object *p = reinterpret_cast<t_helpover *>(o)->patcher;
        for (object *b = p ? jpatcher_get_firstobject(p) : nullptr; b; b = jbox_get_nextobject(b))
            if (object_classname(b) == S(cls)) found.push_back(b);
        return found;
    }
    static rect rect_of(object *b)
    {
        rect r{};
        jbox_get_patching_rect(b, &r);
        return r;
    }
    static std::string text_of(object *markup)
    {
        long ac = 0;
        atom *av = nullptr;
        std::string text;
        // The attribute comes back as one atom holding a string object; its characters are copied
        // into text before the object is freed below.
        if (object_attr_getvalueof(markup, S("text"), &ac, &av) == RUV_ERR_NONE && ac == 1)
            text = string_getptr(static_cast<string *>(atom_getobj(av)));
        if (av) {
            // The object goes before the array, because its pointer is read out of that array.
            if (ac == 1) object_free(atom_getobj(av));
            sysmem_freeptr(av);
        }
        return text;
    }

    App *app = nullptr;
    void *saved_app = nullptr;
    object *patcher = nullptr;
    object *box = nullptr;
};

TEST_F(HelpOverlay, BuildsABubbleWithTheNameLinkAndTheDescriptionAsText)
{
    // The bare "&" makes the whole description malformed, so even its well-formed <b> pair is kept
    // and escaped.
    object *o = overlay("<", "Is a <b>less</b> than b & c?");
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(object_classname(o), S("helpover"));
    const std::vector<object *> bubble = boxes(o, "helpoverui"), markup = boxes(o, "markup"),
                                button = boxes(o, "vell.button"), comment = boxes(o, "comment");
    ASSERT_EQ(bubble.size(), 1u);
    ASSERT_EQ(markup.size(), 1u);
    ASSERT_EQ(button.size(), 1u);
    ASSERT_EQ(comment.size(), 1u);
    const rect b = rect_of(bubble[0]), m = rect_of(markup[0]);
    EXPECT_EQ(b.width, 200);
    EXPECT_GT(b.height, 32);
    EXPECT_EQ(m.y, 16) << "the text starts under the bubble's arrow";
    EXPECT_EQ(m.height, b.height - 16);
    EXPECT_EQ(text_of(markup[0]),
              "<a href=\"doc\" title=\"Open Operator Documentation\">&lt;</a><br /><br />"
              "Is a &lt;b&gt;less&lt;/b&gt; than b &amp; c?<br />")
        << "a description that does not read as markup shows its tags as written";
    object_free(o);

    // This one is well formed: each tag gives way to a single space, which keeps "a" and "not"
    // apart.
    o = overlay("!=", "Is a<b>not</b> b?");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(text_of(boxes(o, "markup")[0]),
              "<a href=\"doc\" title=\"Open Operator Documentation\">!=</a>"
              "<br /><br />Is a not b?<br />");
    object_free(o);
}

TEST_F(HelpOverlay, TheHeightGrowsByOneLineForEachLineOfDescription)
{
    object *one = overlay("+", "short");
    object *three = overlay("+",
                            "a description long enough to need three lines at the width of the "
                            "overlay, which is not very wide at all");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(three, nullptr);
    const double h1 = rect_of(boxes(one, "helpoverui")[0]).height;
    const double h3 = rect_of(boxes(three, "helpoverui")[0]).height;
    // The name, the blank line under it, then the description's lines.
    const double line = (h1 - 32) / 3;
    EXPECT_GT(line, 0);
    // The height is 32 plus one line height per line: 3 lines for the short text, 5 for the long
    // one. With a line of 15 that would be 77 and 107.
    EXPECT_EQ(h3, 5 * line + 32);
    object_free(one);
    object_free(three);
}

TEST_F(HelpOverlay, TheDescriptionIsDocumentTextWhoseTargetsRunNothing)
{
    object *o = overlay("+", "adds");
    ASSERT_NE(o, nullptr);
    object *markup = boxes(o, "markup")[0];
    // Binds the App to a name the action text below addresses, so if that text were run as a
    // message, "evil" would be recorded in g_shown.
    S("helpovertest_rx")->thing = app;
    object_method(markup, S("action"), "; helpovertest_rx showdoc evil");
    S("helpovertest_rx")->thing = nullptr;
    sched_dequeue();
    EXPECT_EQ(g_shown, std::vector<std::string>{});
    object_free(o);
}

TEST_F(HelpOverlay, TheLinkAndTheButtonOpenTheSameDocumentAndEndTheOverlay)
{
    for (const bool button : {false, true}) {
        g_shown.clear();
        g_freed.clear();
        object *o = overlay("+", "adds");
        ASSERT_NE(o, nullptr);
        // Has the App notified when the overlay is freed, which is how the test learns of it.
        object_attach_byptr_register(app, o, S("nobox"));
        if (button)
            object_method(boxes(o, "vell.button")[0], S("bang"));
        else
            object_method(o, S("linkaction"), 0L, nullptr);
        // The request must wait for the queue: the button sits in the overlay's own patcher, and
        // freeing that at once would destroy the button while its bang is still running.
        EXPECT_EQ(g_shown, std::vector<std::string>{}) << "after the current event";
        sched_dequeue();
        EXPECT_EQ(g_shown, std::vector<std::string>{"yaz_common_operators.ruvvig.xml"});
        // One entry means the overlay was freed exactly once, so the test must not free it again.
        EXPECT_EQ(g_freed, std::vector<void *>{o}) << "the overlay is freed with the request";
    }
}

TEST_F(HelpOverlay, FreeingTheBoxFreesTheOverlay)
{
    object *o = overlay("+", "adds");
    ASSERT_NE(o, nullptr);
    // Read now, since the overlay can't be asked for it once the box is gone.
    object *p = reinterpret_cast<t_helpover *>(o)->patcher;
    ASSERT_NE(p, nullptr);
    object_attach_byptr_register(app, o, S("nobox"));
    object_attach_byptr_register(app, p, S("nobox"));
    object_free(box);
    box = nullptr;
    EXPECT_EQ(g_freed.size(), 2u) << "the overlay and its patcher went with the box";
}

TEST_F(HelpOverlay, AnOperatorsOwnHelpPatcherOpensInstead)
{
    const char *home = std::getenv("RUV_TEST_HOME");
    const fs::path folder = fs::path(home ? home : fs::temp_directory_path().string()) / "helpover-help";
    fs::create_directories(folder);
    // The file name joins the domain, "-" and the mapped operator name: "yaz" and "!=" give
    // "yaz-noteq". The temporary stream closes at the end of the statement, so the file is
    // complete before the search.
    std::ofstream(folder / "yaz-noteq.ruvhelp")
        << R"({"patcher": {"boxes": [{"box": {"ruvclass": "comment", "text": "help of !=", "patching_rect": [10, 10, 100, 20]}}]}})";
    ASSERT_EQ(path_addnamed(PATH_LIST_SEARCH, folder.string().c_str(), 0, 0), 0);
    object *o = overlay("!=", "differs");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(object_classname(o), S("jpatcher")) << "the help patcher, no overlay";
    object_free(o);
    object *plus = overlay("+", "adds");
    ASSERT_NE(plus, nullptr);
    EXPECT_EQ(object_classname(plus), S("helpover")) << "no \"yaz-plus.ruvhelp\" along the path";
    object_free(plus);
}

}  // namespace
