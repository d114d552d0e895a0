// The message bar (see message_bar.h): its notice, its link and check box, the close
// button at its right end, and the web-only link opener.
#include "patcher/view/components/message_bar.h"

#include <atomic>

#include "graphics/jgraphics/jcolor_juce.h"
#include "kernel/system/translation_string.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/prefs.h"

namespace {

// Shows a notice with optional controls and turns mouse input into listener calls. setMessage
// checks the stored preference, then builds or drops the check box and the link, which resized
// places from the same text widths that paint uses. The bar listens to both controls: a click on
// the check box is stored in the preferences, while a click on the link is passed on to the bar's
// own listeners. The disc's position is worked out from close_inset in both painting and layout,
// so the two must change together.
const juce::Colour kTopFill(255, 242, 182), kBottomFill(250, 231, 147), kBottomLine(182, 186, 192);

// One opener serves the links of the whole process, and it is never null, so clicked can call it
// without a test.
std::atomic<RuvHyperlinkButton::Opener> g_opener{&RuvHyperlinkButton::openInBrowser};

juce::Font system_font(float height)
{
    return juce::Font(juce::String::fromUTF8(preferences_getsystemfontname()->name), height,
                      juce::Font::plain);
}

// The close button's disc: e from the top and from the right end.
float close_inset(int barHeight)
{
    // Half the height less the disc's radius of 6 centres it: a bar 26 high gives 7, so the disc
    // spans 7 to 19.
    return static_cast<float>(barHeight) * 0.5f - 6.0f;
}

}  // namespace

// ---- the check box ----------------------------------------------------------------

CheckBoxToggleButton::CheckBoxToggleButton(const juce::String &text)
    : juce::ToggleButton(text), colorName(gensym(""))
{
}

// The sizes follow the font. With a height of 14 the square is 11 wide, from x 4 to 15, and the
// cross runs from 7 to 12, 3 in from each side.
void CheckBoxToggleButton::paintButton(juce::Graphics &g, bool, bool)
{
    juce::Colour colour = juce::Colours::black;
    jcolor_getjucecolor(colorName, colour);
    if (!isEnabled()) colour = colour.withMultipliedAlpha(0.5f);
    g.setColour(colour);
    const float h = font.getHeight(), s = h - 3.0f;
    const float y = (static_cast<float>(getHeight()) - s) * 0.5f;
    g.drawRect(4.0f, y, s, s, 1.0f);
    if (getToggleState()) {
        g.drawLine(7.0f, y + 3.0f, s + 1.0f, y + s - 3.0f, 2.0f);
        g.drawLine(7.0f, y + s - 3.0f, s + 1.0f, y + 3.0f, 2.0f);
    }
    g.setFont(font);
    // The text starts at the font height plus 7, so 21 for a height of 14.
    // MessageBarComponent::resized adds the same amount when it sizes the check box.
    const float left = h - 1.0f + 8.0f;
    g.drawText(getButtonText(),
               juce::Rectangle<float>(left, 0.0f, static_cast<float>(getWidth()) - (s + 8.5f),
                                      static_cast<float>(getHeight())),
               juce::Justification::centredLeft, true);
}

// ---- the link ---------------------------------------------------------------------

RuvHyperlinkButton::RuvHyperlinkButton(const juce::String &text, const juce::URL &url)
    : juce::HyperlinkButton(text, url.toString(false).isEmpty() ? juce::URL(text) : url)
{
}

// The scheme is compared in lower case, so capitals pass. An address with another scheme, or with
// no host, is refused.
bool RuvHyperlinkButton::isWebURL(const juce::URL &url)
{
    const juce::String scheme = url.getScheme().toLowerCase();
    return (scheme == "http" || scheme == "https") && url.getDomain().isNotEmpty();
}

void RuvHyperlinkButton::setOpener(Opener opener)
{
    // A null opener puts the default back.
    g_opener.store(opener ? opener : &RuvHyperlinkButton::openInBrowser);
}

// The application's "launchbrowser" hands the address to the desktop's opener as one
// argument; no shell ever sees it.
bool RuvHyperlinkButton::openInBrowser(const juce::URL &url)
{
    auto *app = static_cast<object *>(gensym("ruv")->thing);
    if (!app || object_isnogood(app)) return false;
    atom a;
    atom_setsym(&a, gensym(url.toString(true).toRawUTF8()));
    object_method_typed(app, gensym("launchbrowser"), 1, &a, nullptr);
    // True means that the request was sent to the application, not that a browser opened.
    return true;
}

// This replaces the base class's own launching of the address, so a link that is not a web address
// opens nothing here. The opener's answer is not used.
void RuvHyperlinkButton::clicked()
{
    const juce::URL url = getURL();
    if (isWebURL(url)) g_opener.load()(url);
}

// ---- the bar ----------------------------------------------------------------------

MessageBarComponent::MessageBarComponent() : font_(system_font(14.0f))
{
    setSize(0, kHeight);
}

MessageBarComponent::~MessageBarComponent()
{
    // The controls go while the bar, which is their listener and parent, is still whole.
    removeHyperLink();
    checkBox_.reset();
}

bool MessageBarComponent::setMessage(const juce::String &title, const juce::String &message,
                                     const juce::String &linkText, const juce::String &linkURL,
                                     symbol *preference, juce::String &checkBoxText)
{
    title_ = title;
    message_ = message;
    bool suppressed = message.isEmpty();
    if (!suppressed && preference) {
        atom_long seen = 0;
        // Without a preferences dictionary, or without an entry, seen stays 0 and the notice is
        // shown.
        if (dictionary *prefs = simpleprefs_dictionary()) dictionary_getlong(prefs, preference, &seen);
        suppressed = seen != 0;
    }
    // The title and message are already stored by now, so the getters return them even for a
    // suppressed notice.
    if (suppressed) {
        removeHyperLink();
        preference_ = nullptr;
        checkBox_.reset();
    } else {
        setDontShowAgain(preference, checkBoxText);
        if (linkText.isNotEmpty() || linkURL.isNotEmpty())
            addHyperLink(linkText, linkURL);
        else
            removeHyperLink();
    }
    repaint();
    return suppressed;
}

void MessageBarComponent::setDontShowAgain(symbol *preference, juce::String &text)
{
    preference_ = preference;
    if (!preference) {
        checkBox_.reset();
        return;
    }
    // An existing check box is kept with its label, and only the preference it writes to changes;
    // text matters just when one is created.
    if (checkBox_) return;
    checkBox_ =
        std::make_unique<CheckBoxToggleButton>(text.isNotEmpty() ? text : String_tr("Don't show again"));
    checkBox_->font = font_;
    checkBox_->colorName = gensym("inspector_disabled_text");
    checkBox_->addListener(this);
    addAndMakeVisible(*checkBox_);
    // Adding a child does not resize the bar, so the layout is run by hand to give the new control
    // its bounds.
    resized();
}

void MessageBarComponent::addHyperLink(const juce::String &text, const juce::String &url)
{
    // A new link always replaces the old one. With an empty url the button takes its text as the
    // address.
    removeHyperLink();
    linkURL_ = std::make_unique<juce::URL>(url);
    link_ = std::make_unique<RuvHyperlinkButton>(text, *linkURL_);
    link_->addListener(this);
    addAndMakeVisible(*link_);
    resized();
}

void MessageBarComponent::removeHyperLink()
{
    link_.reset();
    linkURL_.reset();
}

void MessageBarComponent::addListener(MessageBarComponentListener *l)
{
    // Duplicates are not filtered: a listener added twice is told twice and takes two removals.
    if (l) listeners_.add(l);
}

void MessageBarComponent::removeListener(MessageBarComponentListener *l)
{
    listeners_.removeFirstMatchingValue(l);
}

// From the last added to the first; a listener may remove itself while told.
template <typename Fn>
void MessageBarComponent::tellListeners(Fn fn)
{
    juce::Component::SafePointer<MessageBarComponent> alive(this);
    for (int i = listeners_.size(); --i >= 0;) {
        // A listener may delete the bar, so this test must come before listeners_ is read again.
        if (!alive) return;
        // Listeners may also remove others. If the one at index 2 of three removes two entries,
        // index 1 is past the end and is skipped, and index 0 is still told.
        if (i < listeners_.size()) fn(listeners_.getUnchecked(i));
    }
}

int MessageBarComponent::prefixWidth() const
{
    return font_.getStringWidth(title_) + font_.getStringWidth(":");
}

int MessageBarComponent::hyperLinkWidth() const
{
    int w = font_.getStringWidth(message_);
    if (title_.isNotEmpty()) w += font_.getStringWidth(title_) + font_.getStringWidth(":");
    return std::min(w, getWidth() - 36);
}

bool MessageBarComponent::insideCloseSquare(juce::Point<int> p) const
{
    // The clickable square is as wide as the bar is high, larger than the disc: in a bar of 400 by
    // 26 it covers x 374 to 399.
    return p.y >= 0 && p.y < getHeight() && p.x >= getWidth() - getHeight() && p.x < getWidth();
}

void MessageBarComponent::paint(juce::Graphics &g)
{
    const int w = getWidth(), h = getHeight();
    g.setGradientFill(
        juce::ColourGradient(kTopFill, 0.0f, 0.0f, kBottomFill, 0.0f, static_cast<float>(h), false));
    g.fillAll();
    g.setColour(juce::Colours::black);
    const int prefix = prefixWidth();
    if (title_.isNotEmpty()) {
        const juce::Font underlined = font_.withStyle(juce::Font::underlined);
        g.setFont(underlined);
        g.drawText(title_, 10, 0, w - h, h, juce::Justification::centredLeft, true);
        g.setFont(font_);
        g.drawText(":", 10 + underlined.getStringWidth(title_), 0, 100, h, juce::Justification::centredLeft,
                   false);
    }
    // The test is the same as asking whether the message's rectangle has a positive width. With a
    // width of 400 and a prefix of 44, the message gets 318, from 60 to 378, and stops 3 short of
    // the disc at 381.
    if (w - (prefix + 16) > 22) {
        g.setFont(font_);
        g.drawText(message_, prefix + 16, 0, w - prefix - 38, h, juce::Justification::centredLeft, true);
    }
    const float e = close_inset(h);
    float x = static_cast<float>(w) - (e + 12.0f), y = e;
    // While armed, the disc moves one pixel right and down to look pressed.
    if (closeArmed_) {
        x += 1.0f;
        y += 1.0f;
    }
    g.setColour(juce::Colours::grey);
    g.fillEllipse(x, y, 12.0f, 12.0f);
    g.setColour(juce::Colours::white.withAlpha(0.8f));
    g.drawLine(x + 3.0f, y + 3.0f, x + 9.0f, y + 9.0f, 1.5f);
    g.drawLine(x + 3.0f, y + 9.0f, x + 9.0f, y + 3.0f, 1.5f);
    g.setColour(kBottomLine);
    g.fillRect(0, h - 1, w, 1);
}

void MessageBarComponent::resized()
{
    const int w = getWidth(), h = getHeight();
    if (link_) {
        const juce::Font underlined = font_.withStyle(juce::Font::underlined);
        link_->setFont(underlined, false, juce::Justification::centred);
        // The message is painted from prefix + 16, so 30 leaves a gap after it. With a title of
        // 40, a colon of 4 and a message of 200, the text ends at 260 and the link starts at 274,
        // unless the cap in hyperLinkWidth applies.
        link_->setBounds(hyperLinkWidth() + 30, 0, underlined.getStringWidth(link_->getButtonText()) + 3, h);
    }
    if (checkBox_) {
        const int boxW = font_.getStringWidth(checkBox_->getButtonText()) +
                         static_cast<int>(checkBox_->font.getHeight() - 1.0f + 8.0f);
        const int closeLeft =
            static_cast<int>(static_cast<float>(w) - (close_inset(h) + 12.0f) + (closeArmed_ ? 1.0f : 0.0f));
        checkBox_->setBounds(closeLeft - boxW - 12, 0, boxW, h);
        // The check box gives way to the message in a narrow bar. With boxW 120, a message of 200
        // and a prefix of 44, the bar must be wider than 412 to show it.
        checkBox_->setVisible(w > boxW + (font_.getStringWidth(message_) + prefixWidth() + 12) + 36);
    }
}

void MessageBarComponent::mouseDown(const juce::MouseEvent &e)
{
    if (e.x >= getWidth() - getHeight()) {
        // closePressed_ lasts for the whole gesture, while closeArmed_ follows the pointer in and
        // out of the square. Letting go outside therefore cancels the close.
        closePressed_ = closeArmed_ = true;
        repaint();
        return;
    }
    tellListeners([this](MessageBarComponentListener *l) { l->messageBarClicked(this); });
}

void MessageBarComponent::mouseDrag(const juce::MouseEvent &e)
{
    if (!closePressed_) return;
    const bool armed = insideCloseSquare(e.getPosition());
    if (armed == closeArmed_) return;
    closeArmed_ = armed;
    repaint();
}

void MessageBarComponent::mouseUp(const juce::MouseEvent &)
{
    if (!closePressed_) return;
    // The state is copied and cleared before the listeners are told, because one of them may
    // delete the bar.
    const bool armed = closeArmed_;
    closePressed_ = closeArmed_ = false;
    repaint();
    if (armed)
        tellListeners([this](MessageBarComponentListener *l) { l->messageBarClearButtonClicked(this); });
}

void MessageBarComponent::buttonClicked(juce::Button *b)
{
    if (b == checkBox_.get()) {
        if (preference_)
            if (dictionary *prefs = simpleprefs_dictionary()) {
                // Storing 1 makes setMessage suppress later notices with this preference, and
                // clearing the tick stores 0. The notice now on show stays, as no listener is
                // told.
                dictionary_appendlong(prefs, preference_, checkBox_->getToggleState() ? 1 : 0);
                simpleprefs_changed();
            }
        return;
    }
    if (b == link_.get())
        tellListeners([this, b](MessageBarComponentListener *l) { l->messageBarLinkButtonClicked(this, b); });
}
