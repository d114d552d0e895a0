// Painting the console's rows and the stripes below them, and following the
// pointer, clicks, drops and the 15-second refresh of the time stamps.
#include "editor/console/eventviewercomponent.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char *kBullet = " \xe2\x80\xa2 ";  // " • "
const juce::Colour kBadgeColour(95, 173, 210);

}  // namespace

EventViewerComponent::EventViewerComponent(EventViewerModel *m) : model(m)
{
    // A provisional width for measuring rows until resized() passes on the list's real one.
    model->setDestinationWidth(500);
    list = std::make_unique<juce::IrregularListBox>("eventviewer", this);
    list->setLineHeight(getLineHeightForFontHeight());
    list->setMultipleSelectionEnabled(true);
    juce::Colour background;
    model->getBackgroundColor(background);
    list->setColour(juce::ListBox::backgroundColourId, background);
    addAndMakeVisible(list.get());
    model->updateData();
    // -1 stands for no row, so the first pointer move has no previous row to repaint.
    hoverRow = -1;
    list->updateContent();
    startTimer(15000);
}

EventViewerComponent::~EventViewerComponent()
{
    // Timer and list both call back into this component, so they go first, while its other members
    // still exist.
    stopTimer();
    list.reset();
}

// One and a half font heights, cut to a whole pixel: a font 13 high gives 19.
int EventViewerComponent::getLineHeightForFontHeight()
{
    return static_cast<int>(model->getFont().getHeight() * 1.5f);
}

void EventViewerComponent::scrollToEnd(bool useCachedCount)
{
    int n = 0;
    if (useCachedCount)
        n = model->getCachedNumRows();
    else
        model->getNumRows(n);
    // Row n is past the last one: bringing it on screen shows the end.
    if (n != 0) list->scrollToEnsureRowIsOnscreen(n);
}

void EventViewerComponent::paint(juce::Graphics &) {}

void EventViewerComponent::resized()
{
    list->setBounds(getLocalBounds());
    // The visible width is read only after the list has its new bounds, and the model gets it
    // before updateContent() makes the list look at its rows again.
    rowWidth = list->getVisibleRowWidth();
    model->setDestinationWidth(rowWidth);
    list->updateContent();
}

// A scroll bar that comes or goes changes the rows' width without resizing the list:
// rows measured for the old width would wrap into more lines than they are high.
void EventViewerComponent::listWasScrolled()
{
    followRowWidth();
}

void EventViewerComponent::followRowWidth()
{
    if (!list) return;  // the list's own construction scrolls it
    const int width = list->getVisibleRowWidth();
    // The width is stored before updateContent() below, so if that scrolls the list and leads back
    // here, the call ends at this test instead of repeating.
    if (width <= 0 || width == rowWidth) return;
    rowWidth = width;
    model->setDestinationWidth(width);
    list->updateContent();
}

int EventViewerComponent::getNumRows()
{
    int n = 0;
    model->getNumRows(n);
    return n;
}

int EventViewerComponent::getLinesForRow(int row)
{
    return model->getLinesForRow(row);
}

// Paints from left to right: x starts at 10 and moves on past the badge, the time stamp and the
// name, as far as the row has them, and the text takes the width that is left. These parts share
// the baseline of the row's first line.
void EventViewerComponent::paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected)
{
    const float lh = static_cast<float>(list->getLineHeight());
    const juce::Font font = model->getFont();
    const juce::Font bold = font.boldened();
    const float fh = font.getHeight(), ascent = font.getAscent();

    juce::Colour background;
    if (selected)
        model->getSelectedBackgroundRowColor(row, background);
    else
        model->getBackgroundRowColor(row, background);
    g.setColour(background);
    g.fillRect(0, 0, width, height);

    juce::String name, text;
    float nameWidth = 0;
    long badge = 0;
    model->getDataForRow(row, name, nameWidth, text);
    model->getBadgeForRow(row, badge);
    // Centres the font's height within one line, not within the whole row, which may be several
    // lines high. With a line of 19, a font height of 13 and an ascent of 10 the baseline is at
    // 13.
    const float baseline = std::round(ascent + lh * 0.5f - fh * 0.5f);

    float x = 10;
    if (badge != 0) {
        const juce::String label(static_cast<juce::int64>(badge));
        const float w = bold.getStringWidthFloat(label);
        // Never narrower than it is high, so a short number sits in a circle and a longer one
        // stretches it. At a line height of 20, a label 6 wide gives 14 and one 18 wide gives 22.
        const float bw = std::max(w + 4, 0.7f * lh);
        g.setColour(kBadgeColour);
        g.fillEllipse(8, 0.15f * lh, bw, 0.7f * lh);
        g.setColour(juce::Colours::white);
        g.setFont(bold);
        g.drawSingleLineText(label, static_cast<int>(std::round(bw * 0.5f + 8 - w * 0.5f)),
                             static_cast<int>(baseline));
        x = bw + 15;
    }

    const bool hovered = row == hoverRow;
    if (model->getShowTimes()) {
        const juce::String stamp = model->getTimeStampForRow(row);
        // This width does not depend on the row, so the stamp is centred in a box of the same size
        // in each row. The box ends at x + tw + 6, and the step of tw + 12 leaves a gap of 6
        // before the name.
        const float tw = model->getTimeStampWidth();
        g.setColour(background.withMultipliedBrightness(0.9f));
        g.fillRoundedRectangle(x - 4, 0.05f * lh, tw + 10, 0.9f * lh, 9);
        juce::Colour c;
        model->getObjectTextColor(row, hovered, c);
        g.setColour(c);
        g.setFont(font);
        const float left = x - 4 + (tw + 10) * 0.5f - font.getStringWidthFloat(stamp) * 0.5f;
        g.drawSingleLineText(stamp, static_cast<int>(std::round(left)), static_cast<int>(baseline));
        x += tw + 12;
    }

    if (name.isNotEmpty()) {
        const juce::String shown = name + juce::String::fromUTF8(kBullet);
        const float w = bold.getStringWidthFloat(shown);
        juce::Colour c;
        // The name lights up only while the pointer is left of its end, which takes in the badge
        // and the stamp before it; the stamp above lights up for a pointer anywhere in the row.
        model->getObjectTextColor(row, hovered && hoverX >= 0 && hoverX < x + w, c);
        g.setColour(c);
        g.setFont(bold);
        g.drawSingleLineText(shown, static_cast<int>(std::round(x)), static_cast<int>(baseline));
        x += w;
    }

    juce::Colour c;
    model->getTextRowColor(row, c);
    g.setColour(c);
    // Each wrapped line keeps a line height of its own, as the row's height counts them:
    // the layout's leading is what the line height adds to the font's.
    juce::GlyphArrangement glyphs;
    const float leading = std::max(0.0f, lh - fh);
    // Leaves a margin of 5 at the right: in a row 400 wide with x at 90 the text wraps at 305.
    glyphs.addJustifiedText(font, text, x, baseline, static_cast<float>(width) - (5 + x),
                            juce::Justification::left, leading);
    glyphs.draw(g);
}

void EventViewerComponent::paintBackground(juce::Graphics &g, int, int, int width, int height)
{
    int n = 0;
    model->getNumRows(n);
    const int lh = list->getLineHeight();
    if (n * lh > height) return;
    // The rows' alternating colours go on down the empty part of the list.
    for (int k = n, top = n * lh; top <= height; ++k, top += lh) {
        // k carries on the row numbering, so the model is asked here for colours of rows at and
        // beyond its count and has to answer for them.
        juce::Colour c;
        model->getBackgroundRowColor(k, c);
        g.setColour(c);
        g.fillRect(0, top, width, lh);
    }
}

void EventViewerComponent::listBoxItemMouseMoved(int row, const juce::MouseEvent &e)
{
    const auto at = e.getPosition();
    if (row == hoverRow && at.x == hoverX && at.y == hoverY) return;
    const int previous = hoverRow;
    hoverRow = row;
    hoverX = at.x;
    hoverY = at.y;
    // The row under the pointer is repainted even when the pointer stays within it, because the
    // name's colour depends on hoverX. The test below keeps that row from being repainted twice
    // and skips a negative row.
    if (previous >= 0) list->repaintRow(previous);
    if (row != previous && row >= 0) list->repaintRow(row);
    model->mouseIsOverRow(row);
}

void EventViewerComponent::listBoxItemClicked(int row, const juce::MouseEvent &e)
{
    model->rowClicked(row, e);
}

void EventViewerComponent::listBoxItemDoubleClicked(int row, const juce::MouseEvent &)
{
    model->rowDoubleClicked(row);
}

void EventViewerComponent::selectedRowsChanged(int)
{
    model->selectionChanged();
}

bool EventViewerComponent::isInterestedInFileDrag(const juce::StringArray &)
{
    return true;
}

void EventViewerComponent::filesDropped(const juce::StringArray &files, int, int)
{
    model->openFiles(files);
}

void EventViewerComponent::timerCallback()
{
    // Ages are worked out as the rows paint.
    if (model->getShowTimes()) repaint();
}
