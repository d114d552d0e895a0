// The lesson bubble: a toolkit bubble placed below its lesson's square, sized to the
// lesson's title, painting the state in its colour, the title and the time, and hiding
// itself after 2.5 s. Each lesson browser has at most one.
#include "projects/lessonbubble.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <unordered_map>

#include "ruv/jcolor.h"
#include "ruv/symbol.h"

namespace {

// Keeps a table from browser to bubble that owns the bubbles made here. Showing first drops the
// browser's old entry, then builds a bubble, puts it on the desktop, places it and starts its
// timer. The timer only hides the component, so the entry stays until the next show or hide for
// that browser. The lesson is read afresh at each measuring and painting; none of its title, state
// or time is cached.
juce::Colour colour_of(const jrgba &c)
{
    return juce::Colour::fromFloatRGBA(static_cast<float>(c.red), static_cast<float>(c.green),
                                       static_cast<float>(c.blue), static_cast<float>(c.alpha));
}

// A result of 0 from jcolor_getcolor means the colour was found; any other result selects the
// fallback.
juce::Colour named(const char *name, juce::Colour fallback)
{
    jrgba c{};
    return jcolor_getcolor(gensym(name), &c, nullptr) == 0 ? colour_of(c) : fallback;
}

class LessonBubble : public juce::BubbleComponent, private juce::Timer {
public:
    explicit LessonBubble(lesson *l) : lesson_(l)
    {
        // This writes to the shared default look and feel, so it also reaches other bubble
        // components that take their background from there.
        juce::LookAndFeel::getDefaultLookAndFeel().setColour(
            juce::BubbleComponent::backgroundColourId,
            named("toolbar_background_inactive", juce::Colour::greyLevel(0.9f)));
        setAllowedPlacement(juce::BubbleComponent::below);
    }

    void getContentSize(int &w, int &h) override
    {
        const juce::String title = lesson_ && lesson_->title ? lesson_->title->name : "";
        // A title 100 pixels wide gives 115 and is raised to 130; one of 200 pixels gives 215.
        w = std::max(130, juce::Font(14.0f, juce::Font::bold).getStringWidth(title) + 15);
        h = 78;
    }

    void paintContent(juce::Graphics &g, int w, int) override
    {
        long state = 0;
        if (lesson_) lesson_status(lesson_, nullptr, &state);
        const juce::Colour text = named("patcherbrowser_results_textcolor", juce::Colours::black);
        // Without the theme's state colour the state is written in the text colour.
        jrgba sc{text.getFloatRed(), text.getFloatGreen(), text.getFloatBlue(), 1.0};
        lesson_colorforstate(state, &sc);
        g.setFont(juce::Font(13.0f));
        g.setColour(colour_of(sc));
        g.drawText(lesson_statetext(state), 5, 3, w - 3, 15, juce::Justification::centredLeft);
        g.setColour(text);
        g.setFont(juce::Font(14.0f, juce::Font::bold));
        g.drawText(lesson_ && lesson_->title ? lesson_->title->name : "", 5, 20, w - 3, 18,
                   juce::Justification::centredLeft);
        if (lesson_ && lesson_->estimatedtime != 0) {
            char minutes[64];
            std::snprintf(minutes, sizeof minutes, "%ld minutes", lesson_->estimatedtime);
            g.setFont(juce::Font(13.0f));
            g.drawText(minutes, 5, 45, w - 3, 15, juce::Justification::centredLeft);
        }
    }

    void start() { startTimer(2500); }

private:
    void timerCallback() override
    {
        // A JUCE timer repeats until it is stopped, so this makes it fire once per start().
        stopTimer();
        setVisible(false);
    }

    // Borrowed, not owned: painting reads through it, so a non-null lesson must stay valid as long
    // as the bubble can paint.
    lesson *lesson_;
};

std::unordered_map<void *, std::unique_ptr<LessonBubble>> &bubbles()
{
    // Allocated once and never deleted, so static teardown at exit destroys no bubbles.
    static auto *table = new std::unordered_map<void *, std::unique_ptr<LessonBubble>>();
    return *table;
}

}  // namespace

void lessonbubble_show(void *browser, lesson *l, int screenx, int screeny)
{
    // Runs before the null check, so showing a null lesson just removes the old bubble.
    lessonbubble_hide(browser);
    if (!l) return;
    auto bubble = std::make_unique<LessonBubble>(l);
    bubble->addToDesktop(juce::ComponentPeer::windowIsTemporary |
                         juce::ComponentPeer::windowIgnoresKeyPresses);
    bubble->setPosition(juce::Point<int>(screenx, screeny), 10);
    bubble->setVisible(true);
    bubble->start();
    bubbles()[browser] = std::move(bubble);
}

void lessonbubble_hide(void *browser)
{
    bubbles().erase(browser);
}
