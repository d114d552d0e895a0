// Typing into boxes in place under the launcher's private X server, with the
// toolkit's own key and mouse events sent to a canvas in a window: the view's editing
// messages, the keys that commit or stay in the text, retyping an object box (same id,
// one undo step), an edit whose box went away, typing into a selected box, a double
// click on empty canvas placing a box to type into, and the hint and annotation a
// box shows.
#include <cmath>
#include <string>
#include <vector>

#include "graphics/jgraphics/jfont_internal.h"
#include "gui_display.h"
#include "patcher/view/components/clue.h"
#include "patcher/view/components/textfield_component.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcherview_internal.h"
#include "patcher_test_support.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/inlet.h"
#include "ruv/jbox.h"
#include "ruv/jfont.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcherview.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "ruv/undomanager.h"
#include "test_atoms.h"

// Drives in-place text editing of boxes through a fixture that gives a test its own patcher, an
// unlocked view of it and a canvas shown inside a host component. Input takes three routes:
// messages sent to the view, key presses given to the host's window peer, and mouse events built
// by hand and passed straight to a component's handlers. Results are read back from the open
// editor, from the text field of the box and from the object inside the box, since these can
// differ until an edit ends. Key presses land wherever the focus is, so the focus has to arrive
// before typed text can be relied on. The registered classes and the log of finished edits outlive
// a single test.
extern "C" RUV_API char g_ruv_autoboxedit_patching;

using namespace patcher_test;
using ruvtest::S;
using K = juce::KeyPress;

namespace {

// "edittag NAME": an object that keeps the name it was made with.
struct Tag {
    // Comes first because a Tag pointer and an object pointer are cast into each other, here and
    // in tag_of.
    object ob;
    // Set once when the object is made. A different name seen later therefore means that a new
    // object was made, not merely that the text of the box changed.
    symbol *name;
};
ruvclass *g_tag = nullptr;

// The atoms start after the class name, so "edittag one" arrives with "one" as its first atom.
// Further atoms are ignored.
void *tag_new(symbol *, long ac, atom *av)
{
    auto *x = static_cast<Tag *>(object_alloc(g_tag));
    if (!x) return nullptr;
    x->name = ac > 0 ? atom_getsym(av) : S("");
    inlet_append(&x->ob, x, nullptr, nullptr);
    outlet_append(&x->ob, nullptr, nullptr);
    return x;
}

// "entrybox": a box with a text field of its own that takes typing in a locked view
// and logs what the end of an edit calls.
ruvclass *g_entry = nullptr;
// Shared by the whole process and not emptied by the fixture, so a test that compares it has to
// clear it first.
std::vector<std::string> g_entered;

// Frees the box and answers null when jbox_new fails, so a half-made box is not handed out.
// jbox_ready comes last, once the box is set up.
void *entry_new(symbol *, long argc, atom *argv)
{
    auto *b = static_cast<jbox *>(object_alloc(g_entry));
    if (!b) return nullptr;
    if (jbox_new(b, boxflag_textfield, argc, argv) != RUV_ERR_NONE) {
        object_free(b);
        return nullptr;
    }
    jbox_ready(b);
    return b;
}

void entry_free(jbox *b)
{
    jbox_free(b);
}

// Reads the text out of the field at the moment of the call, so the log shows what the field held
// when the edit was handed over. The text is copied into the log and does not depend on the field
// afterwards.
void entry_enter(jbox *b)
{
    object *field = jbox_get_textfield(reinterpret_cast<object *>(b));
    g_entered.push_back(std::string("enter ") +
                        static_cast<const char *>(object_method(field, gensym("getptr"))));
}

// Logs no text: the entry only shows that an edit ended by this call and not by "enter".
void entry_entertext(jbox *)
{
    g_entered.push_back("entertext");
}

// Runs before each test while the classes last for the process, so the null checks on g_entry and
// g_tag keep both from being registered twice. The two initclass calls between them run every
// time.
void register_tag()
{
    if (!g_entry) {
        g_entry = class_new("entrybox", reinterpret_cast<method>(entry_new),
                            reinterpret_cast<method>(entry_free), sizeof(jbox), nullptr, atomtype_gimme, 0);
        g_entry->flags |= CLASS_FLAG_NEWDICTIONARY;
        jbox_initclass(g_entry, boxflag_textfield | boxflag_fontattrs);
        class_addmethod(g_entry, reinterpret_cast<method>(entry_enter), "enter", atomtype_cant, 0);
        class_addmethod(g_entry, reinterpret_cast<method>(entry_entertext), "entertext", atomtype_cant, 0);
        class_register(S("box"), g_entry);
    }
    jbogus_initclass();
    jnewobj_initclass();
    if (g_tag) return;
    g_tag = class_new("edittag", reinterpret_cast<method>(tag_new), nullptr, sizeof(Tag), nullptr,
                      atomtype_gimme, 0);
    class_register(S("box"), g_tag);
}

constexpr int kLeft = juce::ModifierKeys::leftButtonModifier;

// Owns the patcher and the view, which TearDown frees. The canvas comes from unlocked_view and is
// only taken out of the host here, not deleted.
class GuiBoxTextEdit : public PatcherTest {
protected:
    // The order matters: the classes must exist before boxes are made from them, and the host must
    // be showing before the canvas can take the keyboard focus. Without a display it skips before
    // anything is created, so the members stay null.
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        register_tag();
        // The keys typed here are the text: no completion from the class names that
        // the tests before this one registered fills it in.
        completion_ = textfield_set_autocompletion_maker(nullptr);
        p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        view = unlocked_view(p, &canvas);
        ASSERT_NE(canvas, nullptr);
        host.setBounds(0, 0, 400, 300);
        host.addAndMakeVisible(canvas);
        canvas->setBounds(host.getLocalBounds());
        // Gives the host a window peer of its own, which press() needs to send keys through.
        host.addToDesktop(0);
        host.setVisible(true);
        ASSERT_TRUE(ruvtest::run_loop_until([&] { return host.isShowing(); }));
        canvas->grabKeyboardFocus();
        ruvtest::run_loop_until([&] { return canvas->getContentComponent()->hasKeyboardFocus(true); });
    }
    // Runs after a skipped or failed SetUp too, hence the null checks. The global switch is reset
    // here so that a test which stops halfway cannot leave it on for the next. The canvas leaves
    // the host before the view is freed, and the view goes before its patcher.
    void TearDown() override
    {
        g_ruv_autoboxedit_patching = 0;
        if (canvas) host.removeChildComponent(canvas);
        host.removeFromDesktop();
        if (view) object_free(view);
        if (p) object_free(p);
        // Null means that there was no maker before or that SetUp never got as far as replacing
        // it; in both cases there is nothing to put back.
        if (completion_) textfield_set_autocompletion_maker(completion_);
        PatcherTest::TearDown();
    }
    // The text is pasted into the JSON unescaped, so it must not contain quotes or backslashes.
    // Boxes land at the same place unless a position is given.
    object *objectbox(const char *text, double x = 20, double y = 20)
    {
        const std::string json = std::string(R"({"ruvclass": "newobj", "text": ")") + text +
                                 R"(", "patching_rect": [)" + std::to_string(x) + ", " + std::to_string(y) +
                                 ", 100, 22]}";
        return make_box(p, json.c_str());
    }
    jpatchercontroller *ctl()
    {
        return reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(p)));
    }
    long undos() { return undomanager_undocount(jpatchercontroller_getundomanager(ctl())); }
    // The result of the message is dropped, so callers check editor() or editing() to learn
    // whether an edit opened.
    void begin(object *box)
    {
        atom a;
        atom_setobj(&a, box);
        object_method_typed(view, S("begineditbox"), 1, &a, nullptr);
    }
    // The box answered may not be the one the edit began on, because retyping can replace it.
    object *endeditbox() { return static_cast<object *>(object_method(view, S("endeditbox"))); }
    BoxComponent *editing() { return canvas->getCurrentEditBox(); }
    // Asks the canvas anew on each call, as an editor does not outlive its edit and a kept pointer
    // could dangle. Null stands both for no open edit and for an edited box without a text field
    // or editor.
    TextfieldTextEditor *editor()
    {
        BoxComponent *b = editing();
        return b && b->getTextfield() ? b->getTextfield()->getEditor() : nullptr;
    }
    // Keys as the window hands them on to the component with the focus.
    void press(const K &key) { host.getPeer()->handleKeyPress(key); }
    // A key press carries an upper-case key code and the character itself as text: 'e' is sent as
    // code 'E' with text 'e'. It works byte by byte, so it suits plain ASCII only; the accented
    // text in these tests goes in through "insertboxtext".
    void type(const std::string &text)
    {
        for (char c : text) press(K(c == ' ' ? K::spaceKey : juce::CharacterFunctions::toUpperCase(c), 0, c));
    }
    // The text held by the box, as opposed to the text in the editor. A box without a text field
    // gives an empty string, the same as a box with empty text.
    static std::string text_of(object *box)
    {
        object *field = jbox_get_textfield(box);
        const char *t = field ? static_cast<const char *>(object_method(field, S("getptr"))) : nullptr;
        return t ? t : "";
    }
    // The class is compared before the name is read, because a box may hold an object of another
    // class, for which the cast to Tag would be wrong. Such a box gives an empty string.
    static std::string tag_of(object *box)
    {
        auto *inner = reinterpret_cast<Tag *>(jbox_get_object(box));
        return inner && object_classname(inner) == S("edittag") ? inner->name->name : "";
    }
    object *by_id(const char *id) { return jpatcher_getboxfromid(p, S(id)); }
    // Goes from patcher coordinates through the zoom to whole pixels of the world component, and
    // from there to the canvas, so a test can name the same patcher point at any zoom. The click
    // count is stated outright, so a double click needs no real timing. Press and current position
    // are the same and the drag flag is false.
    juce::MouseEvent canvas_event(double cx, double cy, int mods, int clicks)
    {
        int wx = 0, wy = 0;
        canvas->getZoomController().canvasToWorld(cx, cy, wx, wy);
        const juce::Point<float> pos =
            canvas->getLocalPoint(canvas->getWorldComponent(), juce::Point<int>(wx, wy)).toFloat();
        const juce::Time now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), pos,
                                juce::ModifierKeys(mods), 0, 0, 0, 0, 0, canvas, canvas, now, pos, now,
                                clicks, false);
    }
    // Calls the canvas handlers directly, so the canvas gets the click even where a box lies under
    // the point. A double click takes two calls, with counts 1 and 2, which is how the toolkit
    // reports one.
    void click_canvas(double cx, double cy, int mods, int clicks)
    {
        canvas->mouseDown(canvas_event(cx, cy, mods | kLeft, clicks));
        canvas->mouseUp(canvas_event(cx, cy, mods, clicks));
    }

    juce::Component host;
    jpatcher *p = nullptr;
    object *view = nullptr;
    // The maker that was installed before the test, kept so that TearDown can restore it.
    TextfieldAutoCompletionMaker completion_ = nullptr;
    PatcherComponent *canvas = nullptr;
};

}  // namespace

TEST_F(GuiBoxTextEdit, RetypingAnObjectBoxMakesItsNewObjectWithTheSameIdAsOneUndoStep)
{
    object *box = objectbox("edittag one");
    ASSERT_NE(box, nullptr);
    // The id is kept rather than the pointer: retyping may replace the box, and the id is what
    // finds it afterwards.
    symbol *id = jbox_get_id(box);
    begin(box);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editing()->getBox(), box);
    EXPECT_EQ(object_attr_getobj(view, S("editbox")), box);
    // The edit begins with the whole text highlighted: the first key replaces it.
    EXPECT_EQ(editor()->getHighlightedRegion(), juce::Range<int>(0, 11));
    {
        // The box with its open edit, as pictures/box_text_edit.png in the build tree:
        // the highlight lies behind the text.
        BoxComponent *c = editing();
        const juce::Image image = ruvtest::write_component_picture(*c, "box_text_edit.png");
        const juce::Colour highlight = editor()->findColour(juce::TextEditor::highlightColourId);
        const juce::Rectangle<int> area = c->getTextfield()->getBounds();
        // Counts pixels within 8 of the highlight colour in each channel. A line one pixel high
        // across the area would give exactly its width, so passing takes more than that: at least
        // 101 pixels for an area 100 wide.
        int lit = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x) {
                const juce::Colour p = image.getPixelAt(x, y);
                if (std::abs(p.getRed() - highlight.getRed()) < 8 &&
                    std::abs(p.getGreen() - highlight.getGreen()) < 8 &&
                    std::abs(p.getBlue() - highlight.getBlue()) < 8)
                    ++lit;
            }
        EXPECT_GT(lit, area.getWidth()) << "the highlight shows in the text area";
    }
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return editor()->hasKeyboardFocus(false); }));
    // The last letter is held back so that the box can be seen with its new text while it still
    // contains the old object. The object is made anew at the commit, not at each key.
    type("edittag tw");
    // The box has its text at every key, before the edit ends.
    EXPECT_EQ(text_of(box), "edittag tw");
    EXPECT_EQ(tag_of(box), "one");
    type("o");
    // Read after the last key, so the difference measured below belongs to Return alone.
    const long before = undos();
    press(K(K::returnKey));
    EXPECT_EQ(editing(), nullptr);
    object *now = by_id(id->name);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(tag_of(now), "two");
    EXPECT_EQ(text_of(now), "edittag two");
    EXPECT_EQ(undos(), before + 1);
    // Return leaves the retyped box selected alone.
    ASSERT_EQ(canvas->getBoxSelection().size(), 1);
    EXPECT_EQ(canvas->getBoxSelection().items().front()->getObject(), now);
    // Undoing brings back an object made from the old text, again under the same id.
    undomanager_undo(jpatchercontroller_getundomanager(ctl()));
    object *back = by_id(id->name);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(tag_of(back), "one");
}

TEST_F(GuiBoxTextEdit, CommitKeysEndTheEditAndOtherKeysStayInTheText)
{
    // The text is what the editor must show if the edit is still open, and what the box must hold
    // once the edit has ended.
    struct Case {
        const char *name;
        std::vector<K> keys;
        bool stillEditing;
        std::string text;
    };
    // The first key replaces "edittag start", which is highlighted when the edit begins. In the
    // last case "a" and "c" give "ac", left and "b" give "abc" with the caret before the "c",
    // right moves past it and backspace leaves "ab".
    const std::vector<Case> cases = {
        {"return commits", {K('x', 0, 'x'), K(K::returnKey)}, false, "x"},
        {"tab commits", {K('x', 0, 'x'), K(K::tabKey)}, false, "x"},
        {"shift-return commits an object box",
         {K('x', 0, 'x'), K(K::returnKey, juce::ModifierKeys::shiftModifier, 0)},
         false,
         "x"},
        {"ctrl-return stays",
         {K('x', 0, 'x'), K(K::returnKey, juce::ModifierKeys::ctrlModifier, 0)},
         true,
         "x"},
        {"escape keeps the edit open", {K('x', 0, 'x'), K(K::escapeKey)}, true, "x"},
        {"backspace and arrows edit",
         {K('a', 0, 'a'), K('c', 0, 'c'), K(K::leftKey), K('b', 0, 'b'), K(K::rightKey), K(K::backspaceKey)},
         true,
         "ab"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        object *box = objectbox("edittag start");
        ASSERT_NE(box, nullptr);
        symbol *id = jbox_get_id(box);
        begin(box);
        ASSERT_NE(editor(), nullptr);
        // The editor is looked up and checked for null on each pass, since it is fetched again
        // while the event loop runs.
        ASSERT_TRUE(ruvtest::run_loop_until([&] { return editor() && editor()->hasKeyboardFocus(false); }));
        for (const K &key : k.keys) press(key);
        EXPECT_EQ(editing() != nullptr, k.stillEditing);
        if (k.stillEditing) {
            EXPECT_EQ(editor()->getText().toStdString(), k.text);
            // Edits left open by their keys are ended here, so that both kinds of case reach the
            // same check of the box's text.
            canvas->endEditBox();
        }
        object *now = by_id(id->name);
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(text_of(now), k.text);
        // Removes the box so that the next case does not start with an old one in the same place.
        object_free(now);
    }
}

TEST_F(GuiBoxTextEdit, TheViewSetsTheTextSelectionAndCaretOfTheEdit)
{
    object *box = objectbox("edittag a");
    begin(box);
    ASSERT_NE(editor(), nullptr);
    // Inserting replaces the text and leaves the caret after it, multi-byte text too.
    object_method(view, S("insertboxtext"), box, "edittag \xc3\xa9t\xc3\xa9");
    EXPECT_EQ(editor()->getText(), juce::String::fromUTF8("edittag \xc3\xa9t\xc3\xa9"));
    // Positions count characters, not bytes: "edittag " is 8 and the accented word 3, which makes
    // 11, while the UTF-8 text is 13 bytes long.
    EXPECT_EQ(editor()->getCaretPosition(), 11);
    EXPECT_EQ(text_of(box), "edittag \xc3\xa9t\xc3\xa9");
    struct Case {
        std::vector<long> args;
        juce::Range<int> selected;
    };
    // An end of -1 means the end of the text, and an end past the text is cut to its length, so
    // both {3, -1} and {4, 99} stop at 11.
    for (const Case &k : {Case{{3, -1}, {3, 11}}, Case{{2, 5}, {2, 5}}, Case{{4, 99}, {4, 11}}}) {
        std::vector<atom> a;
        for (long v : k.args) a.push_back(ruvtest::along(v));
        object_method_typed(view, S("seteditboxhighlightedregion"), static_cast<long>(a.size()), a.data(),
                            nullptr);
        EXPECT_EQ(editor()->getHighlightedRegion(), k.selected) << k.args[0] << " " << k.args[1];
    }
    atom caret;
    atom_setlong(&caret, 2);
    // Placing the caret also drops the selection that the last case above left behind.
    object_method_typed(view, S("seteditboxcaretposition"), 1, &caret, nullptr);
    EXPECT_EQ(editor()->getCaretPosition(), 2);
    EXPECT_TRUE(editor()->getHighlightedRegion().isEmpty());
    // Too few atoms: a console error, the edit as it was.
    object_method_typed(view, S("seteditboxcaretposition"), 0, nullptr, nullptr);
    EXPECT_EQ(editor()->getCaretPosition(), 2);
}

TEST_F(GuiBoxTextEdit, EndingAnEditAnswersTheBoxShownAfterwardsOrNullWhenItWentAway)
{
    object *box = objectbox("edittag same");
    symbol *id = jbox_get_id(box);
    EXPECT_EQ(endeditbox(), nullptr) << "nothing is edited";
    // Unchanged text: the same box, and no undo step.
    begin(box);
    // Taken after the edit has begun, so only what ending it adds would show.
    const long before = undos();
    EXPECT_EQ(endeditbox(), box);
    EXPECT_EQ(undos(), before);
    // A changed class: the new box with the id.
    begin(box);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return editor() && editor()->hasKeyboardFocus(false); }));
    type("edittag other");
    object *after = endeditbox();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after, by_id(id->name));
    EXPECT_EQ(tag_of(after), "other");
    // The edited box freed while its edit is open.
    begin(after);
    ASSERT_NE(editor(), nullptr);
    type("x");
    atom a;
    atom_setobj(&a, after);
    // The removal by itself closes the edit: editing() is already null before "endeditbox" is
    // sent.
    jpatchercontroller_removeobjects(ctl(), 1, &a);
    EXPECT_EQ(editing(), nullptr);
    EXPECT_EQ(endeditbox(), nullptr);
    // A box that is not of this patcher, or none: an error and no edit.
    object_method_typed(view, S("begineditbox"), 0, nullptr, nullptr);
    EXPECT_EQ(editing(), nullptr);
}

TEST_F(GuiBoxTextEdit, TypingIntoTheOneSelectedBoxEditsItWithTheKey)
{
    object *box = objectbox("edittag sel");
    symbol *id = jbox_get_id(box);
    atom a;
    atom_setobj(&a, box);
    struct Case {
        bool autoedit;
        K key;
        bool edits;
        std::string text;
    };
    // The cases share one box, so their order counts. The first leaves it alone, the second opens
    // it with Return and keeps the text, and the third replaces the text with "q". Placed earlier,
    // the third would spoil the text that the second expects.
    for (const Case &k :
         {Case{false, K('q', 0, 'q'), false, ""}, Case{false, K(K::returnKey), true, "edittag sel"},
          Case{true, K('q', 0, 'q'), true, "q"}}) {
        g_ruv_autoboxedit_patching = k.autoedit ? 1 : 0;
        canvas->setSelectedBoxes(1, &a);
        // The canvas has to take the focus back, as the edit of the case before gave it to the
        // editor.
        canvas->grabKeyboardFocus();
        ASSERT_TRUE(
            ruvtest::run_loop_until([&] { return canvas->getContentComponent()->hasKeyboardFocus(true); }));
        press(k.key);
        EXPECT_EQ(editing() != nullptr, k.edits) << k.key.getTextDescription();
        if (!editing()) continue;
        EXPECT_EQ(editor()->getText().toStdString(), k.text);
        EXPECT_EQ(canvas->boxselectcount(), 0) << "the edit leaves nothing selected";
        canvas->endEditBox();
        // Ending an edit can replace the box, so the pointer and the atom used for the next
        // selection are renewed from the id.
        box = by_id(id->name);
        ASSERT_NE(box, nullptr);
        atom_setobj(&a, box);
    }
}

TEST_F(GuiBoxTextEdit, ADoubleClickOnEmptyCanvasPlacesAnObjectBoxToTypeInto)
{
    // With a modifier held nothing is placed.
    click_canvas(53, 61, 0, 1);
    click_canvas(53, 61, juce::ModifierKeys::shiftModifier, 2);
    EXPECT_EQ(jpatcher_get_firstobject(reinterpret_cast<object *>(p)), nullptr);
    // Snapped to the grid when "gridsnap" is on.
    object_attr_setlong(view, S("gridsnap"), 1);
    double gx = 0, gy = 0;
    jpatcher_get_gridsize(reinterpret_cast<object *>(p), &gx, &gy);
    ASSERT_GT(gx, 0);
    click_canvas(53, 61, 0, 1);
    click_canvas(53, 61, 0, 2);
    object *placed = jpatcher_get_firstobject(reinterpret_cast<object *>(p));
    ASSERT_NE(placed, nullptr);
    rect r{};
    jbox_get_patching_rect(placed, &r);
    // The position is rounded to the nearest grid line, not cut down to the one before. With a
    // grid of 15, for example, 53 / 15 is 3.53 and gives 60, and 61 / 15 is 4.07 and gives 60 as
    // well.
    EXPECT_DOUBLE_EQ(r.x, std::round(53 / gx) * gx);
    EXPECT_DOUBLE_EQ(r.y, std::round(61 / gy) * gy);
    ASSERT_NE(editing(), nullptr);
    EXPECT_EQ(editing()->getBox(), placed);
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return editor() && editor()->hasKeyboardFocus(false); }));
    type("edittag placed");
    press(K(K::returnKey));
    // Fetched again because Return may have replaced the placed box. The check below that nothing
    // follows it shows that the new one took its place and was not added beside it.
    object *made = jpatcher_get_firstobject(reinterpret_cast<object *>(p));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(tag_of(made), "placed");
    EXPECT_EQ(jbox_get_nextobject(made), nullptr) << "one box";
}

TEST_F(GuiBoxTextEdit, ALockedViewShowsABoxsHintUnderItAndTheClueWindowItsAnnotation)
{
    object *box = objectbox("edittag hinted");
    BoxComponent *c = canvas->boxComponentFromBox(box);
    ASSERT_NE(c, nullptr);
    struct Case {
        bool locked;
        const char *hint;
        bool hidden;
        const char *tip;
    };
    // The tip needs a locked view, a box that is not hidden and a hint that is not empty. Each of
    // the other three cases breaks one of these.
    for (const Case &k : {Case{false, "a hint", false, ""}, Case{true, "a hint", false, "a hint"},
                          Case{true, "a hint", true, ""}, Case{true, "", false, ""}}) {
        object_attr_setlong(view, S("locked"), k.locked ? 1 : 0);
        object_attr_setsym(box, S("hint"), S(k.hint));
        object_attr_setlong(box, S("hidden"), k.hidden ? 1 : 0);
        c = canvas->boxComponentFromBox(box);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->getTooltip().toStdString(), k.tip) << k.locked << " '" << k.hint << "' " << k.hidden;
    }
    // The last case left the hint empty, so it is set again for the placement checks.
    object_attr_setlong(box, S("hidden"), 0);
    object_attr_setsym(box, S("hint"), S("a hint"));
    // The tip is centred under the box, its top half its height below the box, and kept
    // inside the area.
    const juce::Rectangle<int> screen = c->getScreenBounds();
    // There is room on all sides here, so a tip of 60 by 20 starts 30 left of the box's centre and
    // 10 below its bottom edge.
    const juce::Rectangle<int> wide(0, 0, 2000, 2000);
    EXPECT_EQ(c->updateTooltipBounds("a hint", {}, wide, {0, 0, 60, 20}),
              juce::Rectangle<int>(screen.getCentreX() - 30, screen.getBottom() + 10, 60, 20));
    // An area of 40 by 30 cannot hold a tip 60 wide, so the width is cut to 40 and the tip starts
    // at the left edge. Its height of 20 leaves 10 above it, which puts it over the box.
    const juce::Rectangle<int> tight(screen.getX(), screen.getY(), 40, 30);
    EXPECT_EQ(c->updateTooltipBounds("a hint", {}, tight, {0, 0, 60, 20}),
              juce::Rectangle<int>(screen.getX(), screen.getY() + 10, 40, 20));

    // The annotation is written with the class and name as its title, as user text.
    jclue_writetext(0, "before", "unchanged");
    // The clue window was just filled with a known text, so a call that wrote anything, even an
    // empty text, would show up below.
    c->showAnnotation();
    EXPECT_EQ(jclue_lasttext(), "unchanged") << "no annotation, no reference documents: nothing shown";
    object_attr_setsym(box, S("annotation"), S("counts things"));
    object_attr_setsym(box, S("varname"), S("counter"));
    c->showAnnotation();
    // The title takes the class of the object inside the box, not "newobj", followed by the
    // varname in parentheses.
    EXPECT_EQ(jclue_lastheadline(), "edittag (counter)");
    EXPECT_EQ(jclue_lasttext(), "counts things");
    EXPECT_TRUE(jclue_lastisusertext());
    EXPECT_TRUE(c->isAnnotationShowing());
    c->clearAnnotation();
    EXPECT_EQ(jclue_lasttext(), "");
    EXPECT_FALSE(c->isAnnotationShowing());
}

TEST_F(GuiBoxTextEdit, ALockedTextEntryBoxEditsOnAClickAndHandsItsTextToItsBox)
{
    g_entered.clear();
    object *box =
        make_box(p, R"({"ruvclass": "entrybox", "text": "old", "patching_rect": [20, 20, 120, 40]})");
    ASSERT_NE(box, nullptr);
    object_attr_setlong(view, S("locked"), 1);
    BoxComponent *c = canvas->boxComponentFromBox(box);
    ASSERT_NE(c, nullptr);
    TextfieldComponent *field = c->getTextfield();
    ASSERT_NE(field, nullptr);
    // Sends a press and a release to the text field itself, at the same point and not marked as a
    // drag.
    auto click = [&] {
        const juce::Point<float> at(4, 4);
        const juce::Time now = juce::Time::getCurrentTime();
        auto event = [&](int mods) {
            return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                                    juce::ModifierKeys(mods), 0, 0, 0, 0, 0, field, field, now, at, now, 1,
                                    false);
        };
        field->mouseDown(event(kLeft));
        field->mouseUp(event(0));
    };
    // A click begins the edit and, as the release was no drag, selects the whole text.
    click();
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->getHighlightedRegion(), juce::Range<int>(0, 3));
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return editor() && editor()->hasKeyboardFocus(false); }));
    type("ab");
    // The field takes Return as text; with Shift it commits.
    press(K(K::returnKey));
    EXPECT_EQ(editor()->getText(), "ab\n");
    EXPECT_EQ(text_of(box), "ab\n");
    press(K(K::returnKey, juce::ModifierKeys::shiftModifier, 0));
    EXPECT_EQ(editing(), nullptr);
    // An edit that changed nothing tells the box so.
    click();
    ASSERT_NE(editor(), nullptr);
    canvas->endEditBox();
    // The whole log is compared: one entry for the changed edit, with the line break typed by
    // Return, and one for the unchanged edit. Beginning an edit logs nothing.
    EXPECT_EQ(g_entered, (std::vector<std::string>{"enter ab\n", "entertext"}));
}

TEST_F(GuiBoxTextEdit, TheEditorTakesTheBoxsFontAndLockingTheViewEndsTheEdit)
{
    object *box = objectbox("edittag font");
    object_attr_setsym(box, S("fontname"), S(""));
    // The value 3 turns on bold and italic together, which the two checks on the editor's font
    // rely on.
    object_attr_setlong(box, S("fontface"), 3);
    object_attr_setfloat(box, S("fontsize"), 14);
    begin(box);
    ASSERT_NE(editor(), nullptr);
    const juce::Font font = editor()->getFont();
    EXPECT_TRUE(font.isBold());
    EXPECT_TRUE(font.isItalic());
    EXPECT_EQ(font.getTypefaceName(), "Liberation Mono") << "a box without a font name edits in Courier";
    // The editor's font is scaled, so the size of 14 set on the box is multiplied by the font
    // scale before it is compared.
    EXPECT_NEAR(jfont_size_of(font), 14.0 * jgraphics_getfontscale(), 0.01);
    // No call to end the edit is made here; the change of the attribute has to do it.
    object_attr_setlong(view, S("locked"), 1);
    EXPECT_EQ(editing(), nullptr);
}

TEST_F(GuiBoxTextEdit, TheViewsEditCommandsWorkOnTheTextBeingEdited)
{
    object *box = objectbox("edittag abc");
    begin(box);
    ASSERT_NE(editor(), nullptr);
    auto command = [&](const char *name) {
        atom rv{};
        object_method_typed(view, S(name), 0, nullptr, &rv);
    };
    auto region = [&](long start, long end) {
        atom a[2] = {ruvtest::along(start), ruvtest::along(end)};
        object_method_typed(view, S("seteditboxhighlightedregion"), 2, a, nullptr);
    };
    // Characters 8 to 11 of "edittag abc" are "abc". Cutting them leaves the trailing space and
    // the caret at 8, so the paste restores the text as it was.
    region(8, 11);
    command("cut");
    EXPECT_EQ(editor()->getText(), "edittag ");
    EXPECT_EQ(text_of(box), "edittag ");
    command("paste");
    EXPECT_EQ(editor()->getText(), "edittag abc");
    region(0, 7);
    command("copy");
    // The paste replaces the selected "abc" with the copied "edittag" and gives 15 characters.
    // Clearing 7 to 15 then removes the space and the second word.
    region(8, 11);
    command("paste");
    EXPECT_EQ(editor()->getText(), "edittag edittag");
    region(7, 15);
    command("clr");
    EXPECT_EQ(editor()->getText(), "edittag");
    EXPECT_EQ(text_of(box), "edittag");
    EXPECT_EQ(jpatcher_get_firstobject(reinterpret_cast<object *>(p)), box) << "no box was cut or pasted";
}

TEST_F(GuiBoxTextEdit, ATextEntryBoxOfALockedViewEditsWhenItGainsTheFocus)
{
    object *box =
        make_box(p, R"({"ruvclass": "entrybox", "text": "old", "patching_rect": [20, 20, 120, 40]})");
    ASSERT_NE(box, nullptr);
    // Set directly on the struct, which the component does not see by itself; notify_canhilite
    // passes it on before the focus is asked for.
    reinterpret_cast<jbox *>(box)->canhilite = 1;
    object_attr_setlong(view, S("locked"), 1);
    BoxComponent *c = canvas->boxComponentFromBox(box);
    ASSERT_NE(c, nullptr);
    c->notify_canhilite(true);
    c->grabKeyboardFocus();
    EXPECT_TRUE(ruvtest::run_loop_until([&] { return editor() != nullptr; }));
    // An object box, whose text is typed in an unlocked view, does not.
    canvas->endEditBox();
    object *obj = objectbox("edittag focus", 20, 100);
    reinterpret_cast<jbox *>(obj)->canhilite = 1;
    BoxComponent *o = canvas->boxComponentFromBox(obj);
    ASSERT_NE(o, nullptr);
    o->notify_canhilite(true);
    o->grabKeyboardFocus();
    // Nothing is expected to happen, so there is no condition to wait for. The loop runs for a
    // fixed span to give an unwanted edit the chance to open.
    ruvtest::run_loop(50);
    EXPECT_EQ(editing(), nullptr);
}

TEST_F(GuiBoxTextEdit, ASecondClickOnASelectedBoxEditsItAtTheRelease)
{
    struct Case {
        const char *name;
        int secondClicks;
        int secondMods;
        bool edits;
    };
    for (const Case &k : {Case{"two single clicks", 1, 0, true}, Case{"a double click", 2, 0, true},
                          Case{"shift on the second click", 1, juce::ModifierKeys::shiftModifier, false}}) {
        SCOPED_TRACE(k.name);
        object *box = objectbox("edittag clicked");
        BoxComponent *c = canvas->boxComponentFromBox(box);
        ASSERT_NE(c, nullptr);
        auto click = [&](int clicks, int mods) {
            // The margin around the box is added so that the point lies 30 across and 10 down
            // inside the box at any margin.
            const juce::Point<float> at(static_cast<float>(c->getMarginForScreen() + 30),
                                        static_cast<float>(c->getMarginForScreen() + 10));
            const juce::Time now = juce::Time::getCurrentTime();
            auto event = [&](int m) {
                return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                                        juce::ModifierKeys(m), 0, 0, 0, 0, 0, c, c, now, at, now, clicks,
                                        false);
            };
            c->mouseDown(event(mods | kLeft));
            // If the press has already opened the edit, the release is not sent.
            if (editing()) return;
            c->mouseUp(event(mods));
        };
        click(1, 0);
        EXPECT_TRUE(c->isSelected());
        EXPECT_EQ(editing(), nullptr) << "the first click only selects";
        click(k.secondClicks, k.secondMods);
        EXPECT_EQ(editing() != nullptr, k.edits);
        if (editing()) {
            EXPECT_EQ(editing()->getBox(), box);
            canvas->endEditBox();
        }
        // The text was not changed, so ending the edit kept the same box and this pointer still
        // holds. Freeing it leaves the next case a patcher without it.
        object_free(box);
    }
}

TEST_F(GuiBoxTextEdit, EveryWordTypedIntoANewObjectBoxStaysInSightBeforeReturn)
{
    // The box fits itself to the text on every key; the editor lays the same text out
    // by its own rules and must not push the last word onto a line the box hides.
    struct Case {
        double zoom, x, y;
    };
    // Boxes from earlier rounds stay in the patcher, so each round clicks further down to land on
    // empty canvas.
    for (const Case &k : {Case{1.0, 20, 30}, Case{1.5, 20, 60}, Case{2.0, 20, 100}, Case{0.5, 20, 150}}) {
        const double zoom = k.zoom;
        object_attr_setfloat(view, S("zoomfactor"), zoom);
        click_canvas(k.x, k.y, 0, 1);
        click_canvas(k.x, k.y, 0, 2);
        ASSERT_TRUE(ruvtest::run_loop_until([&] { return editor() && editor()->hasKeyboardFocus(false); }));
        // No window shows the patcher here: the box fits its text at once.
        reinterpret_cast<jbox *>(editing()->getBox())->state &= ~JBOX_STATE_TEXTDEFERRED;
        std::string typed;
        // The leading spaces offer the editor places to break the line, and the wide "WWWW" makes
        // the text grow by a large step at once.
        for (const std::string word : {"edittag", " hi", " long", " text", " here", " WWWW", " m"}) {
            type(word);
            typed += word;
            // Fetched again for each word, since the box resizes as its text grows.
            TextfieldTextEditor *ed = editor();
            ASSERT_NE(ed, nullptr);
            ASSERT_EQ(ed->getText().toStdString(), typed);
            // Joins the bounds of all characters typed so far, so a word moved to a second line
            // enlarges the rectangle beyond the editor. The byte count serves as the character
            // count because the text is ASCII.
            const juce::Rectangle<int> shown =
                ed->getTextBounds({0, static_cast<int>(typed.size())}).getBounds();
            EXPECT_TRUE(ed->getLocalBounds().contains(shown))
                << "zoom " << zoom << ", \"" << typed << "\": text at " << shown.toString()
                << " in an editor of " << ed->getLocalBounds().toString();
        }
        press(K(K::returnKey));
        EXPECT_EQ(editing(), nullptr);
    }
}
