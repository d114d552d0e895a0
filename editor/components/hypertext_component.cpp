// The hypertext view: joining runs, recording links over their characters, wrapping to
// the viewport, and finding the link under the mouse glyph by glyph.
#include "editor/components/hypertext_component.h"

#include <algorithm>

namespace {

// Punctuation that sticks to the word before it: no space is put in front of it.
bool sticks_to_previous(juce::juce_wchar c)
{
    // Built once, on the first call, and shared by later ones.
    static const juce::String kPunctuation = ":;\"'.,)!?/><&=";
    return kPunctuation.containsChar(c);
}

}  // namespace

HypertextComponent::HypertextComponent(juce::Viewport *viewport) : viewport_(viewport)
{
    setName("hypertext");
}

HypertextComponent::~HypertextComponent() = default;

// Decides how a run joins the text and returns the piece to append; the caller must append that
// piece, as last_ already describes it. After "Hello", the run "world" first gets a separating
// space put into text_ and comes back as "world"; " world" comes back unchanged, since it brings
// its own space; " ," comes back as ",".
juce::String HypertextComponent::verifyText(const juce::String &text, const juce::Font &font,
                                            const juce::Colour &colour)
{
    int lead = 0;
    while (lead < text.length() && text[lead] == ' ') ++lead;
    const juce::String trimmed = text.substring(lead);
    juce::String piece;
    // At the start of the text, or after whitespace, the run's leading spaces are dropped, so two
    // runs never meet with a doubled gap.
    if (last_ == 0 || juce::CharacterFunctions::isWhitespace(last_)) {
        piece = trimmed;
    } else if (trimmed.isNotEmpty() && sticks_to_previous(trimmed[0])) {
        piece = trimmed;
    } else {
        piece = text;
        const juce::juce_wchar first = text.isEmpty() ? 0 : text[0];
        // Empty text gives first == 0 and so still adds the separating space.
        if (first == 0 || !(juce::CharacterFunctions::isWhitespace(first) || sticks_to_previous(first))) {
            text_.append(" ", font, colour);
            // The space goes into text_ here, so it must be counted here too: appendLink reads
            // length_ right after this call for the link's start.
            ++length_;
            last_ = ' ';
        }
    }
    if (piece.isNotEmpty()) last_ = piece[piece.length() - 1];
    return piece;
}

juce::String HypertextComponent::appendText(const juce::String &text, const juce::Font &font,
                                            const juce::Colour &colour)
{
    const juce::String piece = verifyText(text, font, colour);
    if (piece.isNotEmpty()) {
        text_.append(piece, font, colour);
        length_ += piece.length();
    }
    return piece;
}

// After "See" (length_ 3), the link "docs" gets a space first, so length_ is 4 and the link covers
// 4 to 8. The range follows the piece as joined, while link->text keeps the text as passed in. An
// empty piece still records a link, with start equal to end, which linkAt can never hit.
juce::String HypertextComponent::appendLink(const juce::String &text, const juce::String &target,
                                            const juce::String &tooltip, const juce::Font &font,
                                            const juce::Colour &colour)
{
    // Must run before length_ is read, because it may append a space and move the link's start.
    const juce::String piece = verifyText(text, font, colour);
    // Held by pointer so that a link's address survives growth of links_; pressed_ and the results
    // of getLink and linkAt point straight at it.
    auto link = std::make_unique<Link>();
    link->text = text;
    link->target = target;
    link->tooltip = tooltip;
    link->start = length_;
    link->end = link->start + piece.length();
    if (piece.isNotEmpty()) {
        text_.append(piece, font, colour);
        length_ = link->end;
    }
    links_.push_back(std::move(link));
    return piece;
}

// Ends the life of every Link handed out so far. Like the append calls, it leaves layout_ as it
// was; relayout brings the view up to date.
void HypertextComponent::clear()
{
    text_.clear();
    length_ = 0;
    links_.clear();
    // Would otherwise point at a link destroyed by the line above.
    pressed_ = nullptr;
    // Zero makes the next run join as the first one does, without a space in front.
    last_ = 0;
}

void HypertextComponent::showTargetsAsTooltips()
{
    for (auto &link : links_) link->tooltip = link->target;
}

void HypertextComponent::setBorder(int x, int y)
{
    borderx_ = x;
    bordery_ = y;
    relayout();
}

void HypertextComponent::setJustification(const juce::Justification &justification)
{
    // Kept for the owner; the text lays out left to right from the top as before.
    if (justification.getFlags() == justification_.getFlags()) return;
    justification_ = justification;
    relayout();
}

void HypertextComponent::addLinkListener(Listener *listener)
{
    // Null and repeated listeners are dropped, so one click calls a listener once.
    if (listener) listeners_.addIfNotAlreadyThere(listener);
}

void HypertextComponent::removeLinkListener(Listener *listener)
{
    listeners_.removeAllInstancesOf(listener);
}

const HypertextComponent::Link *HypertextComponent::getLink(int index) const
{
    return index >= 0 && index < getNumLinks() ? links_[static_cast<size_t>(index)].get() : nullptr;
}

void HypertextComponent::layoutAt(float width)
{
    // Wide borders or an unsized view can make the width zero or negative; the layout gets at
    // least one pixel.
    layout_.createLayout(text_, std::max(1.0f, width));
}

// Wraps the text and, with a viewport, sizes the view to it. With a viewport 300 wide, a border of
// 10 and a bar of 8, the text is tried at 280; if it is too tall it is wrapped again at 272 and
// the view becomes 292 wide. Without a viewport the view keeps its size and the text wraps to it.
void HypertextComponent::relayout()
{
    // setSize below calls resized, which calls back here; the flag stops that recursion.
    if (layingout_) return;
    layingout_ = true;
    const int width = viewport_ ? viewport_->getWidth() : getWidth();
    layoutAt(static_cast<float>(width - 2 * borderx_));
    if (viewport_) {
        const int height = 2 * bordery_ + static_cast<int>(std::ceil(layout_.getHeight()));
        if (height > viewport_->getHeight()) {
            // A vertical scroll bar will show: leave room for it.
            const int bar = viewport_->getScrollBarThickness();
            layoutAt(static_cast<float>(width - 2 * borderx_ - bar));
            // The height is measured again, as the narrower wrap may have added lines.
            setSize(viewport_->getWidth() - bar,
                    2 * bordery_ + static_cast<int>(std::ceil(layout_.getHeight())));
        } else {
            setSize(viewport_->getWidth(), height);
        }
    }
    layingout_ = false;
    repaint();
}

void HypertextComponent::resized()
{
    relayout();
}

void HypertextComponent::paint(juce::Graphics &g)
{
    layout_.draw(g, juce::Rectangle<float>(static_cast<float>(borderx_), static_cast<float>(bordery_),
                                           layout_.getWidth(), layout_.getHeight()));
}

// Works on the last layout: finds the line under the point, then the glyph, then asks whether that
// glyph's character lies in the link. Edges are half-open, so a point between two glyphs belongs
// to the right-hand one.
const HypertextComponent::Link *HypertextComponent::linkAt(juce::Point<float> p) const
{
    const float bx = static_cast<float>(borderx_), by = static_cast<float>(bordery_);
    for (int i = 0; i < layout_.getNumLines(); ++i) {
        const juce::TextLayout::Line &line = layout_.getLine(i);
        const juce::Rectangle<float> bounds = line.getLineBounds().translated(bx, by);
        if (p.x < bounds.getX() || p.x >= bounds.getRight() || p.y < bounds.getY() ||
            p.y >= bounds.getBottom())
            continue;
        // A link is found only within one run of the line that holds all of it.
        for (const auto &link : links_)
            for (const juce::TextLayout::Run *run : line.runs) {
                if (run->stringRange.getStart() > link->start || link->end > run->stringRange.getEnd())
                    continue;
                for (const juce::TextLayout::Glyph &glyph : run->glyphs) {
                    // A skipped glyph still holds its place in the count, because the index below
                    // comes from the glyph's position in the run's array. In a run starting at
                    // character 10, the glyph at place 3 is character 13, which a link from 12 to
                    // 15 contains.
                    if (glyph.glyphCode < 0) continue;
                    const float x = bx + line.lineOrigin.x + glyph.anchor.x;
                    if (p.x >= x && p.x < x + glyph.width) {
                        // The glyph must be one of the link's characters.
                        const int index =
                            run->stringRange.getStart() + static_cast<int>(&glyph - run->glyphs.begin());
                        if (index >= link->start && index < link->end) return link.get();
                    }
                }
            }
        // The point's line has been searched, so no later line is tried.
        return nullptr;
    }
    return nullptr;
}

void HypertextComponent::mouseMove(const juce::MouseEvent &e)
{
    if (const Link *link = linkAt(e.position)) {
        setMouseCursor(juce::MouseCursor::PointingHandCursor);
        setTooltip(link->tooltip);
    } else {
        setMouseCursor(juce::MouseCursor::NormalCursor);
        setTooltip({});
    }
}

void HypertextComponent::mouseDown(const juce::MouseEvent &e)
{
    setTooltip({});
    if (const Link *link = linkAt(e.position)) {
        // Only remembered here; mouseUp reports a click when the release falls on the same link.
        pressed_ = link;
        setMouseCursor(juce::MouseCursor::PointingHandCursor);
    }
}

void HypertextComponent::mouseUp(const juce::MouseEvent &e)
{
    const Link *link = linkAt(e.position);
    const Link *pressed = pressed_;
    // Cleared before any listener runs, so a listener that calls back into the view finds no press
    // pending.
    pressed_ = nullptr;
    if (!link || link != pressed) return;
    // A copy, because a listener may call clear() and destroy the link. It goes out by non-const
    // reference, so a change made by one listener is seen by the next.
    juce::String target = link->target;
    // A listener may delete this view; the check after each call returns before the listener array
    // is touched again.
    juce::Component::SafePointer<HypertextComponent> alive(this);
    // Runs backwards and checks the size again, so listeners may remove themselves or others
    // during the call. If three shrink to one during the first call, index 1 is skipped and index
    // 0 is still called.
    for (int i = listeners_.size(); --i >= 0;) {
        if (i >= listeners_.size()) continue;
        listeners_[i]->linkClicked(this, target);
        if (!alive) return;
    }
}
