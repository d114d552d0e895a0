// The completion list of a box being typed into, under the launcher's private X
// server with keys through the window: the ranking of names, the inline completion,
// arrows, Backspace and Space, and the arguments and attributes of a class, against a
// box that answers the completion queries from a small table of its own.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <string>
#include <vector>

#include "box_view_support.h"
#include "editor/components/autocompletion_component.h"
#include "gui_display.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/components/textfield_component.h"
#include "patcher/view/patcher_component.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dictobj.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/json.h"
#include "ruv/newobj_info.h"
#include "ruv/object.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

using editortest::ShownPatcher;
using K = juce::KeyPress;

namespace {

// One symbol per string, so the answers below can compare class names by pointer.
symbol *S(const char *s)
{
    return gensym(s);
}

// The names the test box knows, in the order its query gives them.
const char *const kNames[] = {"mean", "message", "metro", "meter", "timer", "line", "linedrive"};

// "actest": a box with a text field that answers the completion queries: names that
// start with the text (mode 0) or contain it (other modes), and for "metro" one
// argument and the attributes "active" and "interval".
ruvclass *g_ac = nullptr;

// Builds the box in the order the box library needs: allocate, set up with a text field, adjust
// the field, then declare it ready. If the set-up fails the half-made box is freed and null
// returned.
void *ac_new(symbol *, long argc, atom *argv)
{
    auto *b = static_cast<jbox *>(object_alloc(g_ac));
    if (!b) return nullptr;
    if (jbox_new(b, boxflag_textfield, argc, argv) != RUV_ERR_NONE) {
        object_free(b);
        return nullptr;
    }
    // Typed like an object box: in an unlocked view.
    if (object *field = jbox_get_textfield(reinterpret_cast<object *>(b))) {
        object_attr_setchar(field, S("editwhenunlocked"), 1);
        // With this off, Return ends the edit instead of adding a line, which the last test
        // depends on.
        object_attr_setchar(field, S("wantsreturn"), 0);
    }
    jbox_ready(b);
    return b;
}

void ac_free(jbox *b)
{
    jbox_free(b);
}

// The box names itself as the object that answers the completion queries, both as the result and
// through out, which may be null.
object *ac_autocompletion(object *box, object **out)
{
    if (out) *out = box;
    return box;
}

// Hands back two arrays of equal length, a name and its kind at the same index. For "me", mode 0
// gives mean, message, metro and meter, and the other modes give timer.
void ac_query(object *, const char *text, long mode, long *count, symbol ***names, symbol ***kinds,
              hashtab **history)
{
    std::vector<symbol *> hits;
    for (const char *n : kNames) {
        const bool prefix = std::strncmp(n, text, std::strlen(text)) == 0;
        // Names that start with the text are left out of the other modes so that no name is listed
        // twice. Those modes also need two characters: "m" alone does not bring in "timer".
        if (mode == 0 ? prefix : (!prefix && std::strlen(text) >= 2 && std::strstr(n, text)))
            hits.push_back(S(n));
    }
    *count = static_cast<long>(hits.size());
    *names = static_cast<symbol **>(sysmem_newptr(static_cast<long>(sizeof(symbol *) * (hits.size() + 1))));
    *kinds = static_cast<symbol **>(sysmem_newptr(static_cast<long>(sizeof(symbol *) * (hits.size() + 1))));
    for (size_t i = 0; i < hits.size(); ++i) {
        (*names)[i] = hits[i];
        (*kinds)[i] = S("object");
    }
    // No history is offered, so in the window tests the order comes from the winners and the table
    // alone.
    if (history) *history = nullptr;
}

void ac_argumentinfo(object *, symbol *name, long *count, t_jnewobj_arginfo **args)
{
    *count = 0;
    *args = nullptr;
    // Any other class keeps the count of 0 and the null array set above, which is how the tests
    // get a class without information.
    if (name != S("metro")) return;
    *args = static_cast<t_jnewobj_arginfo *>(sysmem_newptrclear(sizeof(t_jnewobj_arginfo)));
    (*args)[0] = {S("interval"), "interval", "float", "time between ticks", "The time between ticks.", 1};
    *count = 1;
}

void ac_attributeinfo(object *, symbol *name, long *count, t_jnewobj_attrinfo **attrs)
{
    *count = 0;
    *attrs = nullptr;
    // Both entries are for "metro" too, so the section header counts 2 attributes.
    if (name != S("metro")) return;
    *attrs = static_cast<t_jnewobj_attrinfo *>(sysmem_newptrclear(2 * sizeof(t_jnewobj_attrinfo)));
    (*attrs)[0] = {S("active"), "int", "Whether it runs.", "on or off", 0, 0};
    (*attrs)[1] = {S("interval"), "float", "The time between ticks.", "TEXT_HERE", 0, 2};
    *count = 2;
}

long ac_description(object *, symbol *name, void *, char **text)
{
    // A null name gives a bare "About " instead of reading through the pointer.
    const std::string d = std::string("About ") + (name ? name->name : "");
    *text = static_cast<char *>(sysmem_newptr(static_cast<long>(d.size() + 1)));
    // The extra byte carries the terminating zero across.
    std::memcpy(*text, d.c_str(), d.size() + 1);
    return 0;
}

void ac_nametext(object *, symbol *, symbol *, char **text, void **icon)
{
    *text = nullptr;
    *icon = nullptr;
}

void register_ac()
{
    // The class outlives a single test, so later fixtures in the same process find it made and do
    // not register it again.
    if (g_ac) return;
    g_ac = class_new("actest", reinterpret_cast<method>(ac_new), reinterpret_cast<method>(ac_free),
                     sizeof(jbox), nullptr, atomtype_gimme, 0);
    g_ac->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(g_ac, boxflag_textfield | boxflag_fontattrs);
    class_addmethod(g_ac, reinterpret_cast<method>(ac_autocompletion), "autocompletion", atomtype_cant, 0);
    class_addmethod(g_ac, reinterpret_cast<method>(ac_query), "autocompletion_query", atomtype_cant, 0);
    // The token and name-replacing methods are those of the real object box, so the tests run that
    // code and only the answers come from the table.
    class_addmethod(g_ac, reinterpret_cast<method>(jnewobj_tokenmode), "tokenmode", atomtype_cant, 0);
    class_addmethod(g_ac, reinterpret_cast<method>(jnewobj_replacenametext), "replacenametext", atomtype_cant,
                    0);
    class_addmethod(g_ac, reinterpret_cast<method>(ac_argumentinfo), "getargumentinfo", atomtype_cant, 0);
    class_addmethod(g_ac, reinterpret_cast<method>(ac_description), "getdescription", atomtype_cant, 0);
    class_addmethod(g_ac, reinterpret_cast<method>(ac_nametext), "getnametextandicon", atomtype_cant, 0);
    class_addmethod(g_ac, reinterpret_cast<method>(ac_attributeinfo), "getattributeinfo", atomtype_cant, 0);
    // Registered among the boxes, where "@ruvclass actest" looks for it.
    class_register(S("box"), g_ac);
}

// Gives every name the kind "object", keeping the two lists equally long as sort2 expects to find
// them.
_ACQuery query_of(std::initializer_list<const char *> names)
{
    _ACQuery q;
    for (const char *n : names) {
        q.names.push_back(S(n));
        q.kinds.push_back(S("object"));
    }
    return q;
}

std::vector<std::string> names_of(const _ACQuery &q)
{
    std::vector<std::string> out;
    for (symbol *s : q.names) out.push_back(s->name);
    return out;
}

// Installs a winners table from JSON text and tells whether it was accepted.
bool set_winners(const char *json)
{
    dictionary *d = nullptr;
    char error[DICTOBJ_ERRORSTRING_SIZE] = {0};
    // Text that cannot be parsed is passed on as a null table instead of just returning false, so
    // that winners set earlier are dropped.
    if (dictobj_dictionaryfromstring(&d, json, 1, error) != 0 || !d)
        return AutoCompletionComponent::setWinners(nullptr);
    const bool ok = AutoCompletionComponent::setWinners(d);
    object_free(d);
    return ok;
}

// Puts a patcher view into a real desktop window and opens an edit in an "actest" box, so that
// keys take the same way as typed ones. The completion component keeps winners and a remembered
// size between instances, so the fixture resets what would leak from one test to the next.
class GuiAutoCompletion : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping leaves SetUp here, yet TearDown still runs, which is why it checks canvas_ for
        // null.
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        register_ac();
        AutoCompletionComponent::forgetRememberedSize();
        // With "metro" as winner the first suggestion is known: it comes ahead of "mean" and
        // "message", which stand earlier in the table.
        ASSERT_TRUE(set_winners(R"({"common": {"winners": ["metro"]}})"));
        object_method(shown_.view(), S("patchercomponent"), &canvas_);
        ASSERT_NE(canvas_, nullptr);
        // The field is set up to be edited in an unlocked view, so the view has to be unlocked
        // before the edit begins.
        object_attr_setlong(shown_.view(), S("locked"), 0);
        host_.setBounds(0, 0, 400, 300);
        host_.addAndMakeVisible(canvas_);
        canvas_->setBounds(host_.getLocalBounds());
        host_.addToDesktop(0);
        host_.setVisible(true);
        // The window appears some time after the request, and focus cannot be given before it is
        // showing.
        ASSERT_TRUE(ruvtest::run_loop_until([&] { return host_.isShowing(); }));
        box_ = shown_.box("@ruvclass actest @patching_rect 20. 20. 120. 22.");
        ASSERT_NE(box_, nullptr);
        canvas_->grabKeyboardFocus();
        atom a;
        atom_setobj(&a, box_);
        object_method_typed(shown_.view(), S("begineditbox"), 1, &a, nullptr);
        ASSERT_NE(editor(), nullptr);
        // Focus too arrives through the message loop; keys pressed before then would not reach the
        // editor.
        ASSERT_TRUE(ruvtest::run_loop_until([&] { return editor()->hasKeyboardFocus(false); }));
    }
    void TearDown() override
    {
        AutoCompletionComponent::forgetWinners();
        // The canvas comes from the view and was only shown in host_, so it is taken out while
        // both still exist.
        if (canvas_) host_.removeChildComponent(canvas_);
        host_.removeFromDesktop();
    }
    // Looked up afresh on each call, since the edit box changes when an edit ends and another
    // begins; null while nothing is edited.
    TextfieldComponent *field()
    {
        BoxComponent *c = canvas_->getCurrentEditBox();
        return c ? c->getTextfield() : nullptr;
    }
    TextfieldTextEditor *editor() { return field() ? field()->getEditor() : nullptr; }
    AutoCompletionComponent *popup()
    {
        return field() ? dynamic_cast<AutoCompletionComponent *>(field()->getAutoCompletion()) : nullptr;
    }
    // True only when the list exists, has its own window and its rows are visible, so a list that
    // was made but is hidden counts as not showing.
    bool shows() { return popup() && popup()->isOnDesktop() && popup()->listBoxVisible(); }
    // Goes in at the window's peer, which passes the key to whatever has focus, so a list that
    // stole the focus would break the tests.
    void press(const K &key) { host_.getPeer()->handleKeyPress(key); }
    void type(const std::string &text)
    {
        // A key press carries a key code and a character: "m" goes in as code M with character m,
        // and a space uses the named space key.
        for (char c : text) press(K(c == ' ' ? K::spaceKey : juce::CharacterFunctions::toUpperCase(c), 0, c));
    }
    std::string text() { return editor() ? editor()->getText().toStdString() : ""; }
    std::string selected() { return editor() ? editor()->getHighlightedText().toStdString() : ""; }

    // Declared before host_ and so destroyed after it, which keeps the view alive until the window
    // is gone.
    ShownPatcher shown_{false};
    juce::Component host_;
    PatcherComponent *canvas_ = nullptr;
    object *box_ = nullptr;
};

}  // namespace

TEST(AutoCompletionRanking, NamesAreRankedByExactMatchHistoryWinnersAndTheRest)
{
    ASSERT_TRUE(set_winners(R"({"a": {"winners": ["meter", "timer"], "losers": ["mean"]}})"));
    // A larger number means typed more recently: message at 9, then metro at 5, then timer at 3.
    hashtab *history = hashtab_new(0);
    hashtab_storelong(history, S("metro"), 5);
    hashtab_storelong(history, S("message"), 9);
    hashtab_storelong(history, S("timer"), 3);
    struct Case {
        const char *typed;
        _ACQuery in;
        hashtab *history;
        std::vector<std::string> want;
    } cases[] = {
        // The exact name first whatever the history.
        {"line", query_of({"linedrive", "line"}), history, {"line", "linedrive"}},
        // Typed before, most recent first, ahead of the other names starting with it.
        {"me",
         query_of({"mean", "meter", "metro", "message"}),
         history,
         {"message", "metro", "mean", "meter"}},
        // No history: the first winner among the names starting with it.
        {"me", query_of({"mean", "meter", "metro"}), nullptr, {"meter", "mean", "metro"}},
        // Nothing starts with it: history first, then the rest.
        {"im", query_of({"mean", "timer"}), history, {"timer", "mean"}},
        {"zz", query_of({"mean", "timer"}), nullptr, {"timer", "mean"}},
        {"zz", query_of({}), nullptr, {}},
    };
    for (Case &k : cases) {
        SCOPED_TRACE(k.typed);
        // Sorts the query in place, hence the loop by reference. In the second case the winner
        // "meter" is not moved up, because names from the history already lead; mean and meter
        // keep their given order.
        AutoCompletionComponent::sort2(k.typed, k.in, k.history);
        EXPECT_EQ(names_of(k.in), k.want);
        // The kinds must move along with the names, so neither list may gain or lose an entry.
        EXPECT_EQ(k.in.kinds.size(), k.in.names.size());
    }
    object_free(history);
    // The winners are shared by the whole process and would otherwise steer later tests.
    AutoCompletionComponent::forgetWinners();
}

TEST(AutoCompletionRanking, AWinnersFileThatIsNotAnObjectOfObjectsGivesNoWinners)
{
    for (const char *json : {R"({"a": [1, 2]})", R"({"a": 3})", "not json"}) {
        SCOPED_TRACE(json);
        // A good table goes in first, so the last check shows that the bad one cleared it and not
        // merely that nothing was ever set.
        ASSERT_TRUE(set_winners(R"({"a": {"winners": ["metro"]}})"));
        EXPECT_FALSE(set_winners(json));
        EXPECT_FALSE(AutoCompletionComponent::isWinner(S("metro")));
    }
}

TEST_F(GuiAutoCompletion, TypingFillsInTheBestNameAndTheListOpensUnderTheBox)
{
    EXPECT_FALSE(shows());
    type("m");
    ASSERT_TRUE(shows());
    // The winner, its untyped rest selected.
    EXPECT_EQ(text(), "metro");
    // The untyped rest stays selected so that the next character replaces it and typing can go on
    // as if nothing had been filled in.
    EXPECT_EQ(selected(), "etro");
    // The list has to leave the focus with the editor, or the next key would miss the text.
    EXPECT_FALSE(popup()->hasKeyboardFocus(true));
    EXPECT_TRUE(editor()->hasKeyboardFocus(false));
    const juce::Rectangle<int> area = popup()->getContent()->getScreenBounds();
    EXPECT_EQ(area.getWidth(), 350);
    EXPECT_EQ(area.getHeight(), 7 * 20);
    EXPECT_EQ(popup()->getScreenPosition().x, editor()->getScreenPosition().x);
    EXPECT_GE(popup()->getScreenPosition().y, editor()->getScreenBounds().getBottom());
    ruvtest::write_component_picture(*popup(), "autocompletion_names.png");
    // Typing replaces the selection and completes again.
    type("es");
    // The e and s replace the selected rest in turn; at "mes" the only name left is "message",
    // winner or not.
    EXPECT_EQ(text(), "message");
    EXPECT_EQ(selected(), "sage");
    type("x");
    EXPECT_EQ(text(), "mesx");
    EXPECT_FALSE(shows()) << "no match, no window";
}

TEST_F(GuiAutoCompletion, BackspaceRemovesTheRestWithoutFillingItInAgain)
{
    type("me");
    ASSERT_EQ(text(), "metro");
    press(K(K::backspaceKey));
    // Backspace deletes the selected "tro" and stops there. Filling the name in again would make
    // it impossible to get back to the typed text, so the list stays open but the text is left
    // alone.
    EXPECT_EQ(text(), "me");
    EXPECT_TRUE(shows());
    press(K(K::backspaceKey));
    EXPECT_EQ(text(), "m");
}

TEST_F(GuiAutoCompletion, ArrowsPutARowsNameInAndTheTopBringsTheTypedTextBack)
{
    type("me");
    ASSERT_EQ(text(), "metro");
    const std::vector<std::string> rows = names_of(popup()->getTextCompletion());
    // The winner is first and the others keep the table's order.
    ASSERT_EQ(rows, (std::vector<std::string>{"metro", "mean", "message", "meter"}));
    press(K(K::downKey));
    // The name filled in counts as the first row, so one Down goes to the second.
    EXPECT_EQ(text(), "mean");
    press(K(K::downKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ(text(), "metro") << "Shift-Down is Up";
    press(K(K::upKey));
    EXPECT_EQ(text(), "me") << "up from the first row brings the typed text back";
    press(K(K::upKey));
    // The list's last row: the last of the descriptions-and-tags list ("timer" holds "me").
    EXPECT_EQ(text(), "timer");
}

TEST_F(GuiAutoCompletion, SpaceKeepsTheRestOnlyWhenThePreferenceSaysSo)
{
    for (const bool accepts : {false, true}) {
        SCOPED_TRACE(accepts);
        preferences_setlong(S("autocompletionspace"), accepts ? 1 : 0);
        // A new edit reads the preference.
        object_method(shown_.view(), S("endeditbox"));
        atom a;
        atom_setobj(&a, box_);
        object_method_typed(shown_.view(), S("begineditbox"), 1, &a, nullptr);
        ASSERT_NE(editor(), nullptr);
        // The box keeps its text from one edit to the next, so the second round has to start from
        // an empty field.
        editor()->setTextSynchronous("");
        type("met");
        ASSERT_EQ(text(), "metro");
        type(" ");
        // The space replaces the selected "ro" when the preference is off, giving "met ", and goes
        // after the whole name when it is on.
        EXPECT_EQ(text(), accepts ? "metro " : "met ");
    }
    // The preference lives on after the test, so it is put back to off.
    preferences_setlong(S("autocompletionspace"), 0);
}

TEST_F(GuiAutoCompletion, ArgumentsAndAttributesOfTheClassFollowTheName)
{
    // The name is typed in full, so nothing is left selected and the space ends it whichever way
    // the preference is set.
    type("metro");
    ASSERT_TRUE(shows());
    type(" ");
    ASSERT_TRUE(shows());
    AutoCompletionComponent *p = popup();
    // The mode follows the place in the text: 1 after the class name, 2 once an attribute is being
    // typed.
    EXPECT_EQ(p->getMode(), 1);
    EXPECT_TRUE(p->getContent()->getDescriptionVisible());
    EXPECT_EQ(p->getSectionHeaderName(S("arguments")), "metro Arguments (1)");
    EXPECT_EQ(p->getSectionHeaderName(S("attributes")), "metro Attributes (2)");
    EXPECT_TRUE(p->isSectionOpen(S("arguments")));
    EXPECT_FALSE(p->isSectionOpen(S("attributes")));
    juce::Image icon;
    juce::String row, detail;
    p->getSectionItem(S("arguments"), 0, icon, nullptr, row, detail);
    EXPECT_EQ(row, "interval");
    EXPECT_EQ(detail, "(float)");
    ruvtest::write_component_picture(*p, "autocompletion_arguments.png");
    type("10 @ac");
    EXPECT_EQ(p->getMode(), 2);
    // "ac" fits "active" but not "interval", so one of the two attributes remains.
    EXPECT_EQ(p->getNumRowsForSection(S("attributes")), 1);
    p->getSectionItem(S("attributes"), 0, icon, nullptr, row, detail);
    EXPECT_EQ(row, "@active");
    // The type comes first in brackets, then the attribute's short note from the table.
    EXPECT_EQ(detail, "(int) - on or off");
    press(K(K::downKey));
    press(K(K::downKey));
    EXPECT_EQ(text(), "metro 10 @active");
    // The text "metro 10 @active" has 16 characters, so the caret stands at its end, ready for a
    // value.
    EXPECT_EQ(editor()->getCaretPosition(), 16);
    EXPECT_EQ(p->getContent()->getDescriptionText(), "Whether it runs.");
    // Descriptions are markup: a class named in an "o" element links to it.
    p->getContent()->setDescriptionText("Like <o>metro</o>, but <b>faster</b>.");
    EXPECT_EQ(p->getContent()->getDescriptionText(), "Like metro, but faster.");
    const HypertextComponent *description = p->getContent()->getDescriptionView();
    // The bold word is plain text to the reader and makes no link, so the count is 1.
    ASSERT_EQ(description->getNumLinks(), 1);
    EXPECT_EQ(description->getLink(0)->target, "object metro");
    // An unknown class: no information, the list closes.
    editor()->setTextSynchronous("mean 1");
    // The table has neither arguments nor attributes for "mean", and setting the text directly
    // updates the list just as typing does.
    EXPECT_FALSE(shows());
}

TEST_F(GuiAutoCompletion, MovingTheWindowClosesTheListAndAUserSizeIsKept)
{
    type("m");
    ASSERT_TRUE(shows());
    popup()->setSize(400, 300);
    // What is remembered is the size of the content, 20 pixels lower than the window's 300.
    EXPECT_EQ(AutoCompletionComponent::getRememberedSize(), juce::Point<int>(400, 280));
    host_.setTopLeftPosition(host_.getX() + 30, host_.getY() + 10);
    EXPECT_FALSE(shows());
    // The next character opens the list again, now with the remembered size in place of the
    // default 350 by 140.
    type("e");
    ASSERT_TRUE(shows());
    EXPECT_EQ(popup()->getContent()->getWidth(), 400);
    EXPECT_EQ(popup()->getContent()->getHeight(), 280);
    AutoCompletionComponent::forgetRememberedSize();
}

TEST_F(GuiAutoCompletion, EndingTheEditWhileTheListShowsRemovesItFirst)
{
    type("me");
    ASSERT_TRUE(shows());
    press(K(K::returnKey));
    // Return ends the edit, which also takes away the field that the open list belongs to.
    EXPECT_EQ(canvas_->getCurrentEditBox(), nullptr);
    // The text is read from the box's own field, as the editor is gone; the filled-in rest was
    // kept, although only "me" was typed.
    EXPECT_EQ(std::string(static_cast<const char *>(object_method(jbox_get_textfield(box_), S("getptr")))),
              "metro");
}
