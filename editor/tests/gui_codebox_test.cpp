// The code box in patchers shown in windowless views: its code loaded, edited, saved
// and loaded again; one editor per view, edits kept when a view closes, annotations in
// every view (also views made later), read-only in locked views unless in drawer mode;
// its messages and their bad forms; its frame's geometry, a picture of it, the compile
// button and where clicks go to the box.
#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>

#include "box_view_support.h"
#include "console_capture.h"
#include "editor/texteditor/codebox.h"
#include "editor/texteditor/codeboxcomponent.h"
#include "editor/texteditor/jed.h"
#include "gui_display.h"
#include "patcher/view/components/box_component.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "test_json.h"

namespace {

// Symbols are compared by pointer below, as in EXPECT_EQ(..., S(".js")). That works because gensym
// gives the same symbol for the same name.
symbol *S(const char *s)
{
    return gensym(s);
}

// Lives outside the target object because target_compile ignores its argument. SetUp sets it back
// to 0, so a count from an earlier test can't leak into the next.
int g_compiles = 0;

// The object header has to stay the first member: new_target hands the allocation out as a plain
// object pointer.
struct Target {
    object ob;
};

void target_compile(Target *)
{
    ++g_compiles;
}

// The static initialiser builds and registers the class on the first call, and later calls just
// allocate. The caller owns the result and frees it.
object *new_target()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("guicodeboxtest_target", nullptr, nullptr, sizeof(Target), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(target_compile), "compile", atomtype_cant, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return static_cast<object *>(object_alloc(c));
}

// Passing null leaves the "code" key out altogether, which is a different input from an empty
// string. The caller frees the dictionary.
dictionary *box_dictionary(const char *code)
{
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, S("ruvclass"), S("codebox"));
    atom r[4];
    // Order is x, y, width, height, so the box is 200 by 200 at (10, 20). The geometry tests set
    // their component to the same size.
    atom_setfloat(r, 10);
    atom_setfloat(r + 1, 20);
    atom_setfloat(r + 2, 200);
    atom_setfloat(r + 3, 200);
    dictionary_appendatoms(d, S("patching_rect"), 4, r);
    if (code) dictionary_appendstring(d, S("code"), code);
    return d;
}

// Runs the box's own "jsave" into a fresh dictionary. A missing key and an empty text both come
// back as "", so a caller that must tell them apart passes present.
std::string saved_code(object *box, bool *present = nullptr)
{
    dictionary *d = dictionary_new();
    object_method(box, S("jsave"), d);
    const char *code = nullptr;
    const bool has = dictionary_getstring(d, S("code"), &code) == RUV_ERR_NONE && code;
    // The text is copied into out here because the dictionary it was read from is freed two steps
    // later.
    std::string out = has ? code : "";
    if (present) *present = has;
    object_free(d);
    return out;
}

// An event at (x, y) of a press that began at the down point (the same point unless given).
juce::MouseEvent mouse_at(juce::Component &c, float x, float y, juce::Point<float> down = {-1, -1})
{
    const juce::Point<float> p(x, y);
    // A negative x stands for "no down point given", so a press that began left of the component
    // can't be expressed. With no down point the event counts as not dragged.
    const bool dragged = down.x >= 0;
    if (!dragged) down = p;
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0, 0, 0, 0, &c,
                            &c, juce::Time::getCurrentTime(), down, juce::Time::getCurrentTime(), 1, dragged);
}

dictionary *annotation(long line, const char *msg)
{
    dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("line"), line);
    dictionary_appendstring(d, S("msg"), msg);
    return d;
}

// The result starts at -1, so a message that never writes an answer returns -1. A test that
// expects 0 therefore also proves that the box answered.
long typed(object *box, const char *message, long argc, atom *argv)
{
    atom result;
    atom_setlong(&result, -1);
    object_method_typed(box, S(message), argc, argv, &result);
    return atom_getlong(&result);
}

class GuiCodeBox : public ::testing::Test {
protected:
    // A skip or a failed assertion here keeps the test body from running, but gtest still calls
    // TearDown.
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        jed_initclass();
        g_compiles = 0;
        // The compile icon among the resources the test program finds.
        char resources[MAX_PATH_CHARS];
        ASSERT_EQ(path_standardfolder(PATH_FOLDER_RESOURCES, resources), 0);
        const std::filesystem::path icons = std::filesystem::path(resources) / "icons";
        std::filesystem::create_directories(icons);
        // Without overwrite_existing copy_file throws when the icon is there already, which would
        // happen from the second test on.
        std::filesystem::copy_file(std::filesystem::path(RUV_SOURCE_DIR) / "app/resources/icons/compile.svg",
                                   icons / "compile.svg", std::filesystem::copy_options::overwrite_existing);
    }
    // Has to cope with a skipped SetUp, where the list is empty and shown_ is null. The extra
    // views go first, while the patcher they were made on still exists.
    void TearDown() override
    {
        for (object *v : extraViews_) object_free(v);
        shown_.reset();
    }
    // Replaces shown_ and builds the box inside its patcher. The dictionary is freed at once, so
    // the box must have taken what it needs from it. The tests don't free the returned box.
    object *make(bool locked, const char *code)
    {
        shown_ = std::make_unique<editortest::ShownPatcher>(locked);
        dictionary *d = box_dictionary(code);
        object *box = newobject_fromdictionary(shown_->patcher(), d);
        object_free(d);
        return box;
    }
    // Opens one more view on the same patcher and records it for TearDown. A test that frees such
    // a view itself must also clear extraViews_, or it would be freed twice.
    object *another_view()
    {
        atom av[2];
        atom_setobj(av, shown_->patcher());
        atom_setsym(av + 1, S(""));
        extraViews_.push_back(static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av)));
        return extraViews_.back();
    }
    // A failed lookup gives a text that matches no expected code, so the comparison fails with a
    // readable message and no null pointer is followed.
    static std::string text_of(CodeBoxComponent *c)
    {
        return c ? c->getTextEditor().getDocument().getAllContent().toStdString() : "(no view)";
    }
    std::unique_ptr<editortest::ShownPatcher> shown_;
    std::vector<object *> extraViews_;
};

TEST_F(GuiCodeBox, TheCodeIsLoadedEditedSavedAndLoadedAgain)
{
    object *box = make(false, "var a = 1;\n");
    ASSERT_NE(box, nullptr);
    // The dictionary sets neither syntax nor margin, so these two are the box's defaults.
    EXPECT_EQ(object_attr_getsym(box, S("syntax")), S(".js"));
    EXPECT_EQ(object_attr_getlong(box, S("margin")), 4);
    CodeBoxComponent *c = codebox_component_for_view(box, shown_->view());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(text_of(c), "var a = 1;\n");
    EXPECT_EQ(object_attr_getchar(box, S("dirty")), 0);
    // "var a = 1;" has 10 characters, so offset 10 lies just before the newline and the insertion
    // ends up on the first line. The false means move without selecting.
    c->getEditor().moveCaretTo(juce::CodeDocument::Position(c->getTextEditor().getDocument(), 10), false);
    c->getEditor().insertTextAtCaret(" // one");
    EXPECT_EQ(object_attr_getchar(box, S("dirty")), 1) << "the editor reports the edit";
    const std::string saved = saved_code(box);
    EXPECT_EQ(saved, "var a = 1; // one\n");
    // Saving the whole patcher writes it too.
    dictionary *whole = dictionary_new();
    jpatcher_appendtodictionary(reinterpret_cast<jpatcher *>(shown_->patcher()), whole);
    EXPECT_NE(ruvtest::json_text(whole).find("var a = 1; // one"), std::string::npos);
    object_free(whole);

    // The saved dictionary makes the same code again.
    dictionary *d = box_dictionary(saved.c_str());
    object *again = newobject_fromdictionary(shown_->patcher(), d);
    object_free(d);
    EXPECT_EQ(text_of(codebox_component_for_view(again, shown_->view())), saved);

    // "setcode" replaces the code in every view; a box never shown saves no code.
    string *text = string_new("let b;");
    // "setcode" takes a string object. The test frees it straight after the call, and the editor
    // must still hold the text.
    object_method(box, S("setcode"), text);
    object_free(text);
    EXPECT_EQ(text_of(c), "let b;");
    // Code set from outside doesn't count as an edit, so the flag raised by the typing above is
    // down again.
    EXPECT_EQ(object_attr_getchar(box, S("dirty")), 0);
    editortest::ShownPatcher unseen(false);
    // Closed before the box is made, so no editor ever exists for that box and "jsave" has no view
    // to read from.
    unseen.closeView();
    dictionary *empty = box_dictionary(nullptr);
    object *hidden = newobject_fromdictionary(unseen.patcher(), empty);
    object_free(empty);
    bool present = true;
    saved_code(hidden, &present);
    EXPECT_FALSE(present) << "no code, no view: no \"code\" key";
    dictionary *blank = box_dictionary(nullptr);
    object *shownBlank = newobject_fromdictionary(shown_->patcher(), blank);
    object_free(blank);
    EXPECT_EQ(saved_code(shownBlank, &present), "");
    EXPECT_TRUE(present) << "a view's empty text is saved";
}

TEST_F(GuiCodeBox, EachViewHasItsEditorAndAnnotationsReachViewsMadeLater)
{
    object *box = make(false, "a\nb\nc\nd\n");
    object *first = shown_->view();
    dictionary *error = annotation(2, "bad thing");
    atom a;
    atom_setobj(&a, error);
    EXPECT_EQ(typed(box, "seterror", 1, &a), 0);
    // Freed before the second view exists. That view still gets the annotation, so the box can't
    // depend on the caller's dictionary staying alive.
    object_free(error);
    CodeBoxComponent *c1 = codebox_component_for_view(box, first);
    ASSERT_NE(c1, nullptr);
    EXPECT_EQ(c1->getTextEditor().getContainer().getAnnotations().size(), 1u);

    object *second = another_view();
    CodeBoxComponent *c2 = codebox_component_for_view(box, second);
    ASSERT_NE(c2, nullptr);
    EXPECT_NE(&c1->getEditor(), &c2->getEditor()) << "one editor per view";
    EXPECT_EQ(text_of(c2), "a\nb\nc\nd\n");
    ASSERT_EQ(c2->getTextEditor().getContainer().getAnnotations().size(), 1u)
        << "the later view shows it too";

    // Offset 0 puts the "z" in front, which makes this view's text start with "za" while the first
    // view still starts with "a" and a newline.
    c2->getEditor().moveCaretTo(juce::CodeDocument::Position(c2->getTextEditor().getDocument(), 0), false);
    c2->getEditor().insertTextAtCaret("z");
    EXPECT_EQ(text_of(c1), "a\nb\nc\nd\n") << "views edit their own documents";
    // Freed by hand to test closing, so the list is cleared for TearDown.
    object_free(second);
    extraViews_.clear();
    // Two characters are enough to tell the texts apart: "za" would mean that the closed view's
    // edit had won over the view that is still open.
    EXPECT_EQ(saved_code(box).substr(0, 2), "a\n") << "the first view's text is what saving takes";
    // The third view must start from the text without the "z", as the "qa" expected further down
    // has none.
    object_method(box, S("updatecode"));

    // Closing a view keeps its edits as the box's code.
    object *third = another_view();
    CodeBoxComponent *c3 = codebox_component_for_view(box, third);
    ASSERT_NE(c3, nullptr);
    // The caret isn't moved first: a new editor starts with it at offset 0, so the "q" lands
    // before the "a".
    c3->getEditor().insertTextAtCaret("q");
    // The order matters. The first view closes with unedited text and the third, with the "q",
    // closes last. No editor is open when the fourth view is made, so its text can come only from
    // what the box kept.
    shown_->closeView();
    object_free(third);
    extraViews_.clear();
    object *fourth = another_view();
    EXPECT_EQ(text_of(codebox_component_for_view(box, fourth)), "qa\nb\nc\nd\n");

    EXPECT_EQ(typed(box, "clearerrors", 0, nullptr), 0);
    EXPECT_TRUE(
        codebox_component_for_view(box, fourth)->getTextEditor().getContainer().getAnnotations().empty());
}

TEST_F(GuiCodeBox, LockedViewsAreReadOnlyUnlessInDrawerMode)
{
    object *box = make(true, "x");
    object *view = shown_->view();
    CodeBoxComponent *c = codebox_component_for_view(box, view);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->getEditor().isReadOnly()) << "made in a locked view";
    object_attr_setchar(view, S("locked"), 0);
    EXPECT_FALSE(c->getEditor().isReadOnly());
    // Drawer mode is set while the view is unlocked, so the lock that follows is the step that has
    // to respect it.
    object_attr_setchar(box, S("drawermode"), 1);
    object_attr_setchar(view, S("locked"), 1);
    EXPECT_FALSE(c->getEditor().isReadOnly()) << "drawer mode keeps it editable";
    // After drawer mode ends the view is unlocked and locked again. The check thus rests on a lock
    // change seen with drawer mode off, not on what the attribute does by itself.
    object_attr_setchar(box, S("drawermode"), 0);
    object_attr_setchar(view, S("locked"), 0);
    object_attr_setchar(view, S("locked"), 1);
    EXPECT_TRUE(c->getEditor().isReadOnly());
}

TEST_F(GuiCodeBox, MessagesActOnTheFirstViewAndBadFormsChangeNothing)
{
    object *box = make(false, "first line\nsecond line\n");
    CodeBoxComponent *c = codebox_component_for_view(box, shown_->view());
    ASSERT_NE(c, nullptr);
    atom four[4];
    for (long i = 0; i < 4; ++i) atom_setlong(four + i, std::array<long, 4>{0, 6, 1, 6}[i]);
    EXPECT_EQ(typed(box, "highlight_range", 4, four), 0);
    EXPECT_EQ(c->getEditor().getHighlightedRegion(), juce::Range<int>(6, 17));

    // With text selected, copy, cut and clear are on. Undo is off because nothing has been edited
    // yet; it is asked again after "bclear" and is then on.
    struct Enable {
        const char *command;
        long expected;
    } const enables[] = {{"bcopy", 1},     {"bcut", 1},  {"bclear", 1},
                         {"selectall", 1}, {"bundo", 0}, {"lock", 0}};
    for (const Enable &e : enables)
        EXPECT_EQ((long)(intptr_t)object_method(box, S("menuitem_enable"), S(e.command)), e.expected)
            << e.command;
    // Starts at -1 so that a method which leaves the value alone fails the check.
    long can = -1;
    object_method(box, S("cancopy_forview"), shown_->view(), &can);
    EXPECT_EQ(can, 1);
    // Removes offsets 6 to 17, that is "line", the newline and "second". What remains is "first "
    // followed by " line", hence the two spaces.
    object_method(box, S("bclear"));
    EXPECT_EQ(text_of(c), "first  line\n");
    EXPECT_EQ((long)(intptr_t)object_method(box, S("menuitem_enable"), S("bundo")), 1);
    object_method(box, S("bundo"));
    EXPECT_EQ(text_of(c), "first line\nsecond line\n");
    // Gives the bad forms below a known start: with no selection, any selection found later must
    // have come from them.
    object_method(box, S("clear_highlights"));
    EXPECT_TRUE(c->getEditor().getHighlightedRegion().isEmpty());

    // Started after the valid messages. The check at the end allows a single console text, the one
    // about "code", so the bad forms must print nothing while this is active.
    ConsoleCapture capture;
    const std::string before = text_of(c);
    atom three[3];
    // One number short of the four that "highlight_range" needs.
    for (long i = 0; i < 3; ++i) atom_setlong(three + i, 1);
    typed(box, "highlight_range", 3, three);
    atom word;
    atom_setsym(&word, S("oops"));
    // The wrong arguments are, in turn, a symbol where a dictionary belongs, no argument, a null
    // string, and an object that is no string (the box itself).
    typed(box, "seterror", 1, &word);
    typed(box, "seterror", 0, nullptr);
    object_method(box, S("setcode"), nullptr);
    object_method(box, S("setcode"), box);
    EXPECT_TRUE(c->getEditor().getHighlightedRegion().isEmpty());
    EXPECT_TRUE(c->getTextEditor().getContainer().getAnnotations().empty());
    EXPECT_EQ(text_of(c), before);

    // A dictionary whose "code" is no string makes a box without code, and says so.
    dictionary *d = box_dictionary(nullptr);
    dictionary_appendlong(d, S("code"), 12);
    object *odd = newobject_fromdictionary(shown_->patcher(), d);
    object_free(d);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(text_of(codebox_component_for_view(odd, shown_->view())), "");
    const auto texts = capture.texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("\"code\" is not a string"), std::string::npos) << texts[0];
}

TEST_F(GuiCodeBox, TheFrameInsetsTheEditorAndDrawsItsBandsLabelAndButton)
{
    object *box = make(false, "function f() {\n\treturn 1;\n}\n");
    CodeBoxComponent *c = codebox_component_for_view(box, shown_->view());
    ASSERT_NE(c, nullptr);
    c->setSize(200, 200);
    EXPECT_EQ(c->bandHeight(), 17.0f);
    // The margin of 4 comes off left and right and 16 off top and bottom: 200 - 8 = 192 wide and
    // 200 - 32 = 168 high. The band is 17 high, so it reaches one pixel into the editor's area.
    EXPECT_EQ(c->getTextEditor().getContainer().getBounds(), juce::Rectangle<int>(4, 16, 192, 168));
    ASSERT_NE(CodeBoxComponent::getCompileIcon(), nullptr) << "compile.svg among the resources";
    const juce::Image picture = ruvtest::write_component_picture(*c, "codebox_frame.png");
    double bg[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(box, S("bgcolor"), 4, bg);
    // Alpha is forced to 1 because the comparison is with finished pixels, which have no
    // transparency left.
    const juce::Colour fill = juce::Colour::fromFloatRGBA((float)bg[0], (float)bg[1], (float)bg[2], 1.0f);
    // One point each in the header, the left margin, the right margin and the footer, placed clear
    // of the label at the header's right end and the button at the lower left.
    for (juce::Point<int> p : {juce::Point<int>(60, 8), juce::Point<int>(2, 100), juce::Point<int>(197, 100),
                               juce::Point<int>(120, 192)}) {
        const juce::Colour px = picture.getPixelAt(p.x, p.y);
        EXPECT_NEAR(px.getRed(), fill.getRed(), 2) << p.toString();
        EXPECT_NEAR(px.getBlue(), fill.getBlue(), 2) << p.toString();
    }
    bool label = false;  // light label pixels at the right end of the header
    for (int x = 130; x < 195 && !label; ++x)
        for (int y = 2; y < 15 && !label; ++y) label = picture.getPixelAt(x, y).getBrightness() > 0.85f;
    EXPECT_TRUE(label) << "the label \"CodeBox\"";

    // Zoom 2: bigger bands, the zone of the button 26.4 pixels square from x = 20.
    c->zoomTo(2.0f);
    EXPECT_EQ(c->bandHeight(), 33.0f);
    // The zone spans x 20 to 46.4 and y 173.6 to 200, and its edges count as inside. The two
    // misses lie a tenth of a pixel outside the left and top edges.
    EXPECT_TRUE(c->inButtonZone({20.0f, 200.0f - 26.4f}));
    EXPECT_TRUE(c->inButtonZone({46.4f, 200.0f}));
    EXPECT_FALSE(c->inButtonZone({19.9f, 190.0f}));
    EXPECT_FALSE(c->inButtonZone({30.0f, 200.0f - 26.5f}));
    // Margin and bands double with the zoom while the component stays 200 square: 200 - 16 = 184
    // and 200 - 64 = 136.
    EXPECT_EQ(c->getTextEditor().getContainer().getBounds(), juce::Rectangle<int>(8, 32, 184, 136));
    EXPECT_FLOAT_EQ(c->getEditor().getFont().getHeight(), 2.0f * c->getBaseFontHeight());
    c->zoomTo(1.0f);
    // The view's zoom reaches the component.
    object_attr_setfloat(shown_->view(), S("zoomfactor"), 1.5);
    EXPECT_FLOAT_EQ(c->getZoom(), 1.5f);
    object_attr_setfloat(shown_->view(), S("zoomfactor"), 1.0);
    // Sets the size again so that the numbers below don't depend on what the zoom changes did to
    // it.
    c->setSize(200, 200);

    object_attr_setlong(box, S("insidebar"), 1);
    // Called by hand so that the layout is worked out again with the new attribute value. In a
    // sidebar the bands go, giving the editor the full height, and the side margins stay.
    c->resized();
    EXPECT_EQ(c->getTextEditor().getContainer().getBounds(), juce::Rectangle<int>(4, 0, 192, 200));
    object_attr_setlong(box, S("insidebar"), 0);
    c->resized();
}

TEST_F(GuiCodeBox, TheButtonCompilesAndTheFrameIsTheBoxsHandle)
{
    object *box = make(false, "x");
    CodeBoxComponent *c = codebox_component_for_view(box, shown_->view());
    ASSERT_NE(c, nullptr);
    c->setSize(200, 200);
    object *target = new_target();
    codebox_setcompiletarget(box, target);

    // The handlers are called directly, without real input. (15, 195) lies on the button at the
    // lower left, and a compile needs both press and release there.
    c->mouseDown(mouse_at(*c, 15, 195));
    c->mouseUp(mouse_at(*c, 100, 100));
    EXPECT_EQ(g_compiles, 0) << "released off the button";
    c->mouseDown(mouse_at(*c, 15, 195));
    c->mouseUp(mouse_at(*c, 16, 196));
    EXPECT_EQ(g_compiles, 1);
    // The key goes to the editor, not the frame, so this covers the path from the editor to the
    // same compile target. JUCE maps commandModifier to Control except on macOS.
    c->getEditor().keyPressed(
        juce::KeyPress(juce::KeyPress::returnKey, juce::ModifierKeys::commandModifier, 0));
    EXPECT_EQ(g_compiles, 2) << "Command-Return in the editor";

    // Clicks inside answer to the editor; on the bands and margins they go to the box.
    struct Point {
        double x, y;
        long wants;
    } const points[] = {{100, 15, 0}, {100, 16, 1}, {100, 183, 1}, {100, 184, 0},
                        {4, 100, 0},  {5, 100, 1},  {195, 100, 1}, {196, 100, 0}};
    for (const Point &p : points) {
        // The method takes doubles, so its pointer is cast to the full signature and called
        // directly. The cast must be kept in step with the method's parameters.
        auto fn = reinterpret_cast<long (*)(object *, object *, double, double, long)>(
            object_method_direct_getmethod(box, S("wantsunlockedinteraction")));
        ASSERT_NE(fn, nullptr);
        EXPECT_EQ(fn(box, shown_->view(), p.x, p.y, 0), p.wants) << p.x << ", " << p.y;
    }

    // Dragging the header band drags the box in the unlocked patcher.
    rect before{};
    jbox_get_patching_rect(box, &before);
    c->mouseDown(mouse_at(*c, 60, 8));
    // Both drags carry the press point (60, 8), so the last one stands for a move of 30 right and
    // 20 down. The check asks just for a change in x, not for an exact distance.
    c->mouseDrag(mouse_at(*c, 75, 18, {60, 8}));
    c->mouseDrag(mouse_at(*c, 90, 28, {60, 8}));
    c->mouseUp(mouse_at(*c, 90, 28, {60, 8}));
    rect after{};
    jbox_get_patching_rect(box, &after);
    EXPECT_NE(after.x, before.x) << "the box moved with the drag";
    object_free(target);
}

}  // namespace
