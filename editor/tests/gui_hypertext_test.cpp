// The hypertext view: how runs join, where links lie, which clicks reach the link
// listeners, and how the view wraps inside a viewport.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/components/hypertext_component.h"

namespace {

// One append call of a case; link picks appendLink over appendText.
struct Piece {
    bool link;
    const char *text;
};

// The pieces go in order into a fresh view, and shown is the whole text expected after the last of
// them.
struct JoinCase {
    const char *name;
    std::vector<Piece> pieces;
    const char *shown;
};

// Turns character positions into points and points into mouse events, which the tests hand
// straight to the view's own handlers. No window has to be on the screen and no real pointer
// moves.
class GuiHypertext : public testing::Test {
protected:
    juce::Font font{14.0f};
    juce::Colour black = juce::Colours::black;

    // The middle of the glyph of one character, in the view's coordinates.
    static juce::Point<float> at_character(const HypertextComponent &view, int index)
    {
        // This reads the layout as it stands, so a test calls relayout() after its last append and
        // before asking for a point.
        const juce::TextLayout &layout = view.getTextLayout();
        for (int i = 0; i < layout.getNumLines(); ++i) {
            const auto &line = layout.getLine(i);
            for (const auto *run : line.runs) {
                // The ranges are half open: an index equal to a run's end belongs to the next run.
                // Subtracting the run's start then gives the glyph's place in the run, which
                // counts on one glyph per character.
                if (index < run->stringRange.getStart() || index >= run->stringRange.getEnd()) continue;
                const auto &glyph = run->glyphs.getReference(index - run->stringRange.getStart());
                const auto bounds = line.getLineBounds();
                // A glyph's anchor is relative to its line's origin, hence the sum for x, while y
                // is the middle of the whole line. No border is added, and the tests that click
                // set none.
                return {line.lineOrigin.x + glyph.anchor.x + glyph.width / 2, bounds.getCentreY()};
            }
        }
        // This marks the test as failed but does not stop it; the caller goes on with the point
        // (0, 0).
        ADD_FAILURE() << "no glyph for character " << index;
        return {};
    }

    juce::MouseEvent event(HypertextComponent &view, juce::Point<float> p)
    {
        // The event carries p as its press position too, even for a release somewhere else. A view
        // can therefore learn where the press fell only from the earlier mouseDown call.
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0, 0, 0, 0,
                                &view, &view, juce::Time::getCurrentTime(), p, juce::Time::getCurrentTime(),
                                1, false);
    }

    void click(HypertextComponent &view, juce::Point<float> down, juce::Point<float> up)
    {
        // Both events go to the same view, as JUCE sends a release to the component that took the
        // press.
        view.mouseDown(event(view, down));
        view.mouseUp(event(view, up));
    }
};

// Writes "name:target" for each call, so a log shared by several recorders also shows the order in
// which they were told. The log is held by reference and must outlive the recorder.
class Recorder : public HypertextComponent::Listener {
public:
    Recorder(std::vector<std::string> &log, std::string name) : log_(log), name_(std::move(name)) {}
    void linkClicked(HypertextComponent *, juce::String &target) override
    {
        log_.push_back(name_ + ":" + target.toStdString());
        // This destroys the view in the middle of its own call to this listener. The log entry is
        // written first, while target can still be read.
        if (deletes) deletes->reset();
    }
    // Points to the test's owning pointer rather than to the view, so the test can see afterwards
    // that it has become null.
    std::unique_ptr<HypertextComponent> *deletes = nullptr;

private:
    std::vector<std::string> &log_;
    std::string name_;
};

TEST_F(GuiHypertext, RunsJoinWithOneSpaceBetweenWordsAndNoneBeforePunctuation)
{
    const JoinCase cases[] = {
        {"first piece loses its leading spaces", {{false, "  hello"}}, "hello"},
        {"a word after a word", {{false, "foo"}, {false, "bar"}}, "foo bar"},
        {"a comma after a word", {{false, "foo"}, {false, ", bar"}}, "foo, bar"},
        {"punctuation after spaces sticks", {{false, "see"}, {true, "this"}, {false, "  ."}}, "see this."},
        {"after a trailing space", {{false, "foo "}, {false, "   bar"}}, "foo bar"},
        {"a piece that begins with a space", {{false, "foo"}, {false, " bar"}}, "foo bar"},
        {"an empty piece after a word", {{false, "foo"}, {false, ""}}, "foo "},
        {"a carriage return breaks without a space",
         {{false, "foo"}, {false, "\r"}, {false, "bar"}},
         "foo\rbar"},
    };
    for (const JoinCase &c : cases) {
        // Each case needs a new view, because the first piece is joined by a different rule from
        // the later ones.
        HypertextComponent view(nullptr);
        for (const Piece &p : c.pieces)
            if (p.link)
                view.appendLink(p.text, "t", "", font, black);
            else
                view.appendText(p.text, font, black);
        EXPECT_EQ(view.getText().toStdString(), c.shown) << c.name;
    }
}

TEST_F(GuiHypertext, LinksCoverTheirOwnCharactersAndClearForgetsThem)
{
    HypertextComponent view(nullptr);
    view.appendText("go", font, black);
    // The returned text is the link's own, without the space that was put in front of it.
    EXPECT_EQ(view.appendLink("there", "a", "", font, black), "there");
    view.appendText("or", font, black);
    view.appendLink("there", "b", "", font, black);
    ASSERT_EQ(view.getNumLinks(), 2);
    // The text is "go there or there": "go" and a space fill 0 to 2, so the first link is 3 to 8
    // with its end exclusive. A space, "or" and another space fill 8 to 11, which puts the second
    // at 12 to 17.
    EXPECT_EQ(view.getLink(0)->start, 3);
    EXPECT_EQ(view.getLink(0)->end, 8);
    EXPECT_EQ(view.getLink(1)->start, 12);
    EXPECT_EQ(view.getLink(1)->end, 17);
    EXPECT_EQ(view.getText().substring(12, 17), "there");
    view.clear();
    EXPECT_EQ(view.getNumLinks(), 0);
    EXPECT_EQ(view.getText(), "");
    // After clearing, the next piece is a first piece again.
    view.appendText("  again", font, black);
    EXPECT_EQ(view.getText(), "again");
    // A link counts characters, not bytes, from the start of what was laid out since.
    view.appendText(juce::String::fromUTF8("d\xc3\xa9j\xc3\xa0"), font, black);
    view.appendLink("vu", "c", "", font, black);
    ASSERT_EQ(view.getNumLinks(), 1);
    // In UTF-8 the two accented letters take two bytes each, so a count of bytes would give 13
    // here.
    EXPECT_EQ(view.getLink(0)->start, 11);  // "again d\u00e9j\u00e0 " is eleven characters
    EXPECT_EQ(view.getText().substring(view.getLink(0)->start, view.getLink(0)->end), "vu");
}

TEST_F(GuiHypertext, APressAndReleaseOnOneLinkTellsEveryListenerLastAddedFirst)
{
    HypertextComponent view(nullptr);
    view.setSize(400, 40);
    view.appendText("see", font, black);
    view.appendLink("one", "first", "tip one", font, juce::Colours::blue);
    view.appendText("and", font, black);
    view.appendLink("two", "second", "", font, juce::Colours::blue);
    view.relayout();
    std::vector<std::string> log;
    Recorder a(log, "a"), b(log, "b");
    view.addLinkListener(&a);
    view.addLinkListener(&b);
    // Adding a again must not move it to the newest place either: the log below still has b before
    // a.
    view.addLinkListener(&a);  // no duplicates
    view.addLinkListener(nullptr);

    // The second character is used so that the point lies well inside the link and not at its
    // edge.
    const auto one = at_character(view, view.getLink(0)->start + 1);
    const auto two = at_character(view, view.getLink(1)->start + 1);
    const auto plain = at_character(view, 1);
    EXPECT_EQ(view.linkAt(plain), nullptr);

    click(view, one, one);
    EXPECT_EQ(log, (std::vector<std::string>{"b:first", "a:first"}));
    log.clear();
    click(view, one, two);  // pressed on one link, released on another
    click(view, plain, one);
    // Neither a press on another link nor a press on plain text may count as a click on the link
    // under the release.
    EXPECT_TRUE(log.empty());
    view.removeLinkListener(&b);
    click(view, two, two);
    EXPECT_EQ(log, (std::vector<std::string>{"a:second"}));

    view.mouseMove(event(view, one));
    EXPECT_EQ(view.getTooltip(), "tip one");
    // The second link has an empty tip, so moving onto it has to clear the tip left by the first.
    view.mouseMove(event(view, two));
    EXPECT_EQ(view.getTooltip(), "");
}

TEST_F(GuiHypertext, AListenerThatDeletesTheViewStopsTheRound)
{
    auto view = std::make_unique<HypertextComponent>(nullptr);
    view->setSize(300, 40);
    view->appendLink("gone", "x", "", font, black);
    view->relayout();
    std::vector<std::string> log;
    Recorder first(log, "first"), last(log, "last");
    last.deletes = &view;
    view->addLinkListener(&first);
    view->addLinkListener(&last);
    const auto p = at_character(*view, 1);
    // The owning pointer is emptied during mouseUp, so both calls go through this copy. It dangles
    // afterwards and is not used again.
    HypertextComponent *raw = view.get();
    raw->mouseDown(event(*raw, p));
    raw->mouseUp(event(*raw, p));
    EXPECT_EQ(view, nullptr);
    // The recorder added last is called first and deletes the view, so the one added before it
    // must not be called at all.
    EXPECT_EQ(log, (std::vector<std::string>{"last:x"}));
}

TEST_F(GuiHypertext, ATextTallerThanItsViewportMakesRoomForTheScrollBar)
{
    juce::Viewport viewport;
    viewport.setSize(200, 60);
    HypertextComponent view(&viewport);
    // With false the viewport does not own the view, which lives on the stack and is destroyed
    // before the viewport.
    viewport.setViewedComponent(&view, false);
    view.setBorder(5, 3);
    view.appendText("short", font, black);
    view.relayout();
    EXPECT_EQ(view.getWidth(), 200);
    // The 6 is the border of 3 above and below; the text's height is rounded up to whole pixels.
    EXPECT_EQ(view.getHeight(), 6 + static_cast<int>(std::ceil(view.getTextLayout().getHeight())));

    juce::String lots;
    for (int i = 0; i < 60; ++i) lots << "word" << i << " ";
    view.appendText(lots, font, black);
    view.relayout();
    const int bar = viewport.getScrollBarThickness();
    EXPECT_EQ(view.getWidth(), 200 - bar);
    EXPECT_GT(view.getHeight(), 60);
    // The text has to fit what is left of 200 after the border of 5 on both sides and the scroll
    // bar.
    EXPECT_LE(view.getTextLayout().getWidth(), static_cast<float>(200 - 10 - bar));
}

}  // namespace
