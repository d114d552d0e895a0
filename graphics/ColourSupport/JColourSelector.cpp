// The colour selector component and its parts: the saturation and brightness field,
// the hue strip, the channel sliders and their texts in three display modes, the
// text buttons, the preview that drags out a colour, and the swatch grid.
#include "graphics/ColourSupport/JColourSelector.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ruv/colorpanel.h"
#include "ruv/dialogs.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/translation.h"

namespace {

// Shared by every selector for the life of the process.
int s_swatches_displaymode = 2;

// Falls back to Arial both when the preference returns a null symbol and when its name is empty,
// so callers get a usable font name.
juce::String system_font_name()
{
    symbol *name = preferences_getsystemfontname();
    return name && name->name[0] ? juce::String::fromUTF8(name->name) : juce::String("Arial");
}

void checkerboard(juce::Graphics &g, juce::Rectangle<int> area, int check, juce::Colour over)
{
    // Cells at the right and bottom can overhang the area: 16 wide with a check of 10 gives cells
    // at 0 and 10, the second reaching to 20. The clip cuts them off, and the saved state lifts it
    // again for the caller.
    g.saveState();
    g.reduceClipRegion(area);
    for (int y = area.getY(), row = 0; y < area.getBottom(); y += check, ++row)
        for (int x = area.getX(), col = 0; x < area.getRight(); x += check, ++col) {
            const juce::Colour base = ((row + col) & 1) ? juce::Colours::white : juce::Colour(0xffdddddd);
            // The colour is blended into each cell's own base, so a translucent colour shows the
            // pattern through it and an opaque one hides it.
            g.setColour(base.overlaidWith(over));
            g.fillRect(x, y, check, check);
        }
    g.restoreState();
}

// The marker child: drawn by its parent's rule, deaf to the mouse.
class Marker : public juce::Component {
public:
    // With clicks passed through, a press on the marker reaches the view beneath it, in that
    // view's own coordinates.
    explicit Marker(bool ellipse) : ellipse_(ellipse) { setInterceptsMouseClicks(false, false); }
    void paint(juce::Graphics &g) override
    {
        if (ellipse_) {
            // A dark ring with a light ring just inside it, so that one of the two stands out on
            // bright as well as dark colours.
            g.setColour(juce::Colour::greyLevel(0.1f));
            g.drawEllipse(getLocalBounds().toFloat().reduced(1), 1.0f);
            g.setColour(juce::Colour::greyLevel(0.9f));
            g.drawEllipse(getLocalBounds().toFloat().reduced(2), 1.0f);
            return;
        }
        const float w = static_cast<float>(getWidth()), h = static_cast<float>(getHeight());
        juce::Path p;
        // Two triangles point inwards from the left and right edges, and their tips meet the value
        // at half the marker's height.
        p.addTriangle(1, 1, w * 0.3f, h / 2, 1, h - 1);
        p.addTriangle(w - 1, 1, w * 0.7f, h / 2, w - 1, h - 1);
        g.setColour(juce::Colours::white.withAlpha(0.75f));
        g.fillPath(p);
        g.setColour(juce::Colours::black.withAlpha(0.75f));
        g.strokePath(p, juce::PathStrokeType(1.2f));
    }

private:
    bool ellipse_;
};

}  // namespace

// ---- sliders and buttons ----

JColourComponentSlider::JColourComponentSlider(const juce::String &name, JColourSelector &owner)
    : juce::Slider(name), owner_(owner)
{
    // The slider holds a byte value in every display mode; only the conversion to and from text
    // depends on the mode.
    setRange(0.0, 255.0, 1.0);
}

// The mode is read from the owner on each call, so after a mode change updateText() is enough. A
// value of 128 reads "128" in mode 1, "80" in mode 3 and "0.50" otherwise.
juce::String JColourComponentSlider::getTextFromValue(double value)
{
    const int v = static_cast<int>(value);
    switch (owner_.getDisplayMode()) {
        case 1:
            return juce::String(v);
        case 3:
            return juce::String::toHexString(v).toUpperCase();
        default:
            return juce::String(value / 255.0, 2);
    }
}

// The inverse of getTextFromValue, and it must follow the same mode. In the fractional mode the
// clamp comes before the scaling: "2" becomes 1.0 and then 255, and "0.5" gives 127.5, which the
// slider's step of 1 rounds to 128.
double JColourComponentSlider::getValueFromText(const juce::String &text)
{
    const juce::String t = text.trim();
    switch (owner_.getDisplayMode()) {
        case 1:
            return std::clamp(static_cast<double>(t.getIntValue()), 0.0, 255.0);
        case 3:
            return std::clamp(static_cast<double>(t.getHexValue32()), 0.0, 255.0);
        default:
            return std::clamp(t.getDoubleValue(), 0.0, 1.0) * 255.0;
    }
}

juce::Font ColourTextButton::ColourTextButtonLookAndFeel::getTextButtonFont(juce::TextButton &, int)
{
    return juce::Font(system_font_name(), 11.0f, juce::Font::bold);
}

ColourTextButton::ColourTextButton(int buttonId, const juce::String &label) : juce::TextButton(label), id(buttonId)
{
    setLookAndFeel(&look_);
    setTooltip("");
}

ColourTextButton::~ColourTextButton()
{
    // look_ is a member and is destroyed before the base button, so the button has to let go of it
    // here.
    setLookAndFeel(nullptr);
}

// ---- the field, the strip, the preview and the swatches ----

class JColourSelector::SpaceView : public juce::Component {
public:
    // The edge is a margin around the field and also half the marker's size, so the marker can be
    // centred on the field's outermost colours without leaving the component.
    SpaceView(JColourSelector &owner, int edge) : owner_(owner), edge_(edge), marker_(true)
    {
        addAndMakeVisible(marker_);
        setMouseCursor(juce::MouseCursor::CrosshairCursor);
    }
    void paint(juce::Graphics &g) override
    {
        // Noted before the size check, so that refresh() compares against the hue of the latest
        // paint even if nothing was drawn.
        lastHue_ = owner_.hue;
        const int w = getWidth() - 2 * edge_, h = getHeight() - 2 * edge_;
        if (w <= 0 || h <= 0) return;
        // The cells are made once per hue and size, then drawn where the clip asks.
        if (!field_.isValid() || fieldHue_ != owner_.hue || field_.getWidth() != getWidth() ||
            field_.getHeight() != getHeight())
            makeField(w, h);
        g.saveState();
        // The image covers the whole component, margin included, so it can be drawn at 0, 0; the
        // clip keeps the margin unpainted.
        g.reduceClipRegion(edge_, edge_, w, h);
        g.drawImageAt(field_, 0, 0);
        g.restoreState();
    }
    void resized() override { placeMarker(); }
    // A press picks a colour at once, without waiting for movement.
    void mouseDown(const juce::MouseEvent &e) override { mouseDrag(e); }
    void mouseDrag(const juce::MouseEvent &e) override
    {
        const float w = static_cast<float>(getWidth() - 2 * edge_), h = static_cast<float>(getHeight() - 2 * edge_);
        if (w <= 0 || h <= 0) return;
        // Positions outside the field give values beyond 0 to 1, which setSV clamps, so a drag may
        // leave the component. With an edge of 4 and a width of 108, x = 54 gives 50 / 100 = 0.5.
        // Brightness is flipped because y grows downwards.
        owner_.setSV((e.x - edge_) / w, 1.0f - (e.y - edge_) / h);
    }
    void refresh()
    {
        // The field's colours depend on the hue alone; a change of saturation or brightness moves
        // only the marker and needs no new painting of the field.
        if (lastHue_ != owner_.hue) repaint();
        placeMarker();
    }

private:
    // Cells of 2 by 2 pixels from even coordinates: saturation across, brightness down.
    void makeField(int w, int h)
    {
        fieldHue_ = owner_.hue;
        // The image is created uncleared, which is fine only because the loops below write each
        // pixel, margin included.
        field_ = juce::Image(juce::Image::RGB, getWidth(), getHeight(), false);
        juce::Image::BitmapData pixels(field_, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < getHeight(); ++y)
            for (int x = 0; x < getWidth(); ++x) {
                // Clearing the lowest bit rounds down to an even coordinate, so pixels 6 and 7
                // both take the colour computed for 6.
                const int cx = x & ~1, cy = y & ~1;
                // Margin pixels fall outside 0 to 1 and are clamped to the nearest border colour.
                const float s = std::clamp(static_cast<float>(cx - edge_) / w, 0.0f, 1.0f);
                const float v = 1.0f - std::clamp(static_cast<float>(cy - edge_) / h, 0.0f, 1.0f);
                pixels.setPixelColour(x, y, juce::Colour(fieldHue_, s, v, 1.0f));
            }
    }
    void placeMarker()
    {
        const int w = getWidth() - 2 * edge_, h = getHeight() - 2 * edge_;
        // These are the marker's top left corner. As the marker is 2 * edge_ wide, its centre lies
        // edge_ further in: with w = 100, saturation 0.5 and an edge of 4 it starts at 50 and is
        // centred on 54, the spot that mouseDrag reads back as 0.5.
        marker_.setBounds(juce::roundToInt(w * owner_.saturation), juce::roundToInt((1.0f - owner_.brightness) * h),
                          2 * edge_, 2 * edge_);
    }
    JColourSelector &owner_;
    int edge_;
    // Hues lie in 0 to 1, so -1 matches none and the first refresh() asks for a repaint.
    float lastHue_ = -1;
    float fieldHue_ = -1;
    juce::Image field_;
    Marker marker_;
};

class JColourSelector::HueView : public juce::Component {
public:
    HueView(JColourSelector &owner, int edge) : owner_(owner), edge_(edge), marker_(false)
    {
        addAndMakeVisible(marker_);
    }
    void paint(juce::Graphics &g) override
    {
        const int h = getHeight() - 2 * edge_;
        if (h <= 0) return;
        const juce::Rectangle<int> clip = g.getClipBounds();
        // The last row to draw, inclusive. Only rows inside both the clip and the strip are drawn,
        // as each one costs a fill of its own.
        const int bottom = std::min(clip.getBottom(), getHeight() - edge_) - 1;
        const int top = std::max(edge_, clip.getY());
        for (int y = bottom; y >= top; --y) {
            // Hue runs from 0 at the top to (h - 1) / h on the last row.
            g.setColour(juce::Colour(static_cast<float>(y - edge_) / h, 1.0f, 1.0f, 1.0f));
            g.fillRect(edge_, y, getWidth() - 2 * edge_, 1);
        }
    }
    void resized() override { placeMarker(); }
    void mouseDown(const juce::MouseEvent &e) override { mouseDrag(e); }
    void mouseDrag(const juce::MouseEvent &e) override
    {
        const float h = static_cast<float>(getHeight() - 2 * edge_);
        // setHue clamps, so dragging past either end stops at 0 or 1. Hue 1 is the same red as hue
        // 0, but the stored value keeps the marker at the bottom.
        if (h > 0) owner_.setHue((e.y - edge_) / h);
    }
    void placeMarker()
    {
        // As in the field, the offset of edge_ comes from the marker's own half height, so its
        // middle lies on the chosen row.
        marker_.setBounds(0, juce::roundToInt((getHeight() - 2 * edge_) * owner_.hue), getWidth(), 2 * edge_);
    }

private:
    JColourSelector &owner_;
    int edge_;
    Marker marker_;
};

class JColourSelector::Preview : public juce::Component {
public:
    explicit Preview(JColourSelector &owner) : owner_(owner) {}
    void paint(juce::Graphics &g) override { checkerboard(g, getLocalBounds(), 10, owner_.getCurrentColour()); }
    void mouseDrag(const juce::MouseEvent &e) override
    {
        auto *container = juce::DragAndDropContainer::findParentDragContainerFor(&owner_);
        // Drag events keep arriving while the button is held, so a drag already under way must not
        // be started again. Without a container among the owner's parents the preview cannot be
        // dragged.
        if (!container || container->isDragAndDropActive()) return;
        const juce::Colour c = owner_.getCurrentColour();
        juce::Image image(juce::Image::ARGB, 16, 16, true);
        {
            // The inner scope ends the graphics context, so the drawing is finished before the
            // image's alpha is scaled below.
            juce::Graphics g(image);
            g.fillAll(c);
            g.setColour(juce::Colours::black);
            g.drawRect(0, 0, 16, 16, 1);
        }
        image.multiplyAllAlphas(0.9f);
        // The payload is the word "color" and four fractions from 0 to 1, separated by spaces, in
        // the order red, green, blue, alpha. Drop targets depend on this form.
        const juce::String description = "color " + juce::String(c.getFloatRed()) + " " +
                                         juce::String(c.getFloatGreen()) + " " + juce::String(c.getFloatBlue()) +
                                         " " + juce::String(c.getFloatAlpha());
        juce::Point<int> offset(-e.x, -e.y);
        container->startDragging(description, this, juce::ScaledImage(image), true, &offset);
    }

private:
    JColourSelector &owner_;
};

// A swatch stores its index and not its colour. It asks the owner at each paint, so a repaint is
// enough to show a changed table entry.
class JColourSelector::Swatch : public juce::Component {
public:
    Swatch(JColourSelector &owner, int index) : owner_(owner), index_(index) {}
    void paint(juce::Graphics &g) override
    {
        const juce::Colour c = owner_.getSwatchColour(index_);
        // In store mode the swatch under the mouse shrinks inside a black frame, marking it as the
        // one a press would overwrite.
        if (owner_.isStoreMode() && hover_) {
            g.setColour(juce::Colours::black);
            g.drawRect(getLocalBounds(), 1);
            checkerboard(g, getLocalBounds().reduced(2), 6, c);
        } else {
            checkerboard(g, getLocalBounds(), 6, c);
        }
        if (hover_) {
            g.setColour(c.contrasting(1.0f));
            g.setFont(juce::Font(10.0f, juce::Font::bold));
            // Numbers shown to the user start at 1, while indices start at 0.
            g.drawText(juce::String(index_ + 1), 3, 0, getWidth() - 3, 18, juce::Justification::centredLeft);
        }
    }
    void mouseEnter(const juce::MouseEvent &) override
    {
        hover_ = true;
        repaint();
    }
    void mouseExit(const juce::MouseEvent &) override
    {
        hover_ = false;
        repaint();
    }
    void mouseDown(const juce::MouseEvent &) override { owner_.swatchPressed(index_); }

private:
    JColourSelector &owner_;
    int index_;
    bool hover_ = false;
};

// ---- the selector ----

JColourSelector::JColourSelector(int flags, int edgeGap, int colourSpaceGap) : flags_(flags), edgeGap_(edgeGap)
{
    // Set before the sliders are made, because their constructor already forms text through
    // getDisplayMode().
    displayMode_ = s_swatches_displaymode;
    colour_.getHSB(hue, saturation, brightness);
    if (flags_ & sliders) {
        const char *names[4] = {"red", "green", "blue", "alpha"};
        for (int i = 0; i < 4; ++i) {
            sliders_[i] = std::make_unique<JColourComponentSlider>(juce::String(str_tr(names[i])), *this);
            sliders_[i]->setSliderStyle(juce::Slider::LinearBar);
            sliders_[i]->addListener(this);
            addChildComponent(*sliders_[i]);
            // The alpha slider is made even when it is hidden, so code that finds sliders_[0] may
            // use all four.
            sliders_[i]->setVisible(i < 3 || (flags_ & showAlpha));
        }
    }
    if (flags_ & colourSpace) {
        space_ = std::make_unique<SpaceView>(*this, colourSpaceGap);
        hueStrip_ = std::make_unique<HueView>(*this, colourSpaceGap);
        addAndMakeVisible(*space_);
        addAndMakeVisible(*hueStrip_);
    }
    if (flags_ & textButtons) {
        const char *labels[6] = {"0-255", "0-1", "hex", str_tr("store"), str_tr("load"), str_tr("save")};
        for (int i = 0; i < 6; ++i) {
            // Ids run from 1 to 6, one above the array index; buttonClicked relies on 1 to 3 being
            // the display modes and on 4, 5 and 6 being store, load and save.
            buttons_[i] = std::make_unique<ColourTextButton>(i + 1, juce::String::fromUTF8(labels[i]));
            buttons_[i]->setClickingTogglesState(i < 4);
            buttons_[i]->addListener(this);
            addAndMakeVisible(*buttons_[i]);
        }
        // The listener is already attached, so this notification runs buttonClicked, which clears
        // the other two mode buttons and applies the mode.
        if (displayMode_ >= 1 && displayMode_ <= 3)
            buttons_[displayMode_ - 1]->setToggleState(true, juce::sendNotificationSync);
    }
    if (flags_ & previewAtTop) {
        preview_ = std::make_unique<Preview>(*this);
        addAndMakeVisible(*preview_);
    }
    update();
}

JColourSelector::~JColourSelector()
{
    // Delivers a change message still waiting in the queue; otherwise listeners would miss a
    // colour set just before destruction.
    dispatchPendingMessages();
    for (auto &b : buttons_)
        if (b) b->removeListener(this);
    for (auto &s : sliders_)
        if (s) s->removeListener(this);
}

juce::Component *JColourSelector::getColourSpace() const
{
    return space_.get();
}

juce::Component *JColourSelector::getHueStrip() const
{
    return hueStrip_.get();
}

juce::Component *JColourSelector::getPreview() const
{
    return preview_.get();
}

// Returns null for an index outside the grid, and for any index until resized() has built the
// swatches.
juce::Component *JColourSelector::getSwatch(int index) const
{
    return index >= 0 && index < static_cast<int>(swatches_.size()) ? swatches_[static_cast<size_t>(index)].get()
                                                                      : nullptr;
}

juce::Colour JColourSelector::getCurrentColour() const
{
    return (flags_ & showAlpha) ? colour_ : colour_.withAlpha(static_cast<juce::uint8>(255));
}

void JColourSelector::setCurrentColour(juce::Colour c, bool suppress)
{
    // Done before the comparison, so that without showAlpha a half transparent red counts as equal
    // to the opaque red already set.
    if (!(flags_ & showAlpha)) c = c.withAlpha(static_cast<juce::uint8>(255));
    // This also ends the loop with the sliders: update() sets them, they report back through
    // sliderValueChanged, and the same colour stops here. The return leaves suppress_ unset, so it
    // cannot swallow the message of a later change.
    if (c == colour_) return;
    colour_ = c;
    colour_.getHSB(hue, saturation, brightness);
    suppress_ = suppress;
    update();
}

// Hue, saturation and brightness are not derived again from the rounded 8-bit colour. Brightness
// dragged to 0 gives black, yet the hue and saturation survive for when it is raised again.
void JColourSelector::colourFromHSV()
{
    colour_ = juce::Colour(hue, saturation, brightness, colour_.getFloatAlpha());
}

void JColourSelector::setHue(float h)
{
    h = std::clamp(h, 0.0f, 1.0f);
    // At saturation 0 a new hue leaves the colour the same, so the test is on the hue; the field
    // must still be repainted for it.
    if (h == hue) return;
    hue = h;
    colourFromHSV();
    update();
}

void JColourSelector::setSV(float s, float v)
{
    s = std::clamp(s, 0.0f, 1.0f);
    v = std::clamp(v, 0.0f, 1.0f);
    if (s == saturation && v == brightness) return;
    saturation = s;
    brightness = v;
    colourFromHSV();
    update();
}

void JColourSelector::update()
{
    if (sliders_[0]) {
        const juce::uint8 bytes[4] = {colour_.getRed(), colour_.getGreen(), colour_.getBlue(), colour_.getAlpha()};
        // The notification must be asynchronous, so that all four values are in place before
        // sliderValueChanged reads them. With a synchronous one, going from white to black would
        // report red 0 with green and blue still 255, and that cyan would become the current
        // colour.
        for (int i = 0; i < 4; ++i) sliders_[i]->setValue(bytes[i], juce::sendNotificationAsync);
    }
    if (space_) space_->refresh();
    if (hueStrip_) hueStrip_->placeMarker();
    // Repaints the preview's band through the parent. Before the first layout topHeight_ is 0, and
    // the lower limit keeps the height from going negative.
    if (flags_ & previewAtTop) repaint(0, edgeGap_, getWidth(), std::max(0, topHeight_ - edgeGap_));
    // The suppression lasts for one update and then clears itself.
    if (suppress_)
        suppress_ = false;
    else
        sendChangeMessage();
}

void JColourSelector::setDisplayMode(int mode)
{
    mode = std::clamp(mode, 1, 3);
    displayMode_ = mode;
    // Selectors made later start in this mode; those already open keep their own.
    s_swatches_displaymode = mode;
    for (auto &s : sliders_)
        if (s) s->updateText();
}

void JColourSelector::sliderValueChanged(juce::Slider *)
{
    // The sliders are made together, so the first one stands for all of them.
    if (!sliders_[0]) return;
    auto byte = [this](int i) {
        return static_cast<juce::uint8>(std::clamp(juce::roundToInt(sliders_[i]->getValue()), 0, 255));
    };
    // All four channels are read, whichever slider moved. The value of a hidden alpha slider has
    // no effect, since setCurrentColour forces the colour opaque.
    setCurrentColour(juce::Colour(byte(0), byte(1), byte(2), byte(3)), false);
}

void JColourSelector::buttonClicked(juce::Button *button)
{
    auto *b = dynamic_cast<ColourTextButton *>(button);
    if (!b) return;
    if (b->id >= 1 && b->id <= 3) {
        // Clicking the active mode has just toggled it off. It is switched back on, silently so as
        // not to come back here, and one mode stays selected.
        if (!b->getToggleState()) {
            b->setToggleState(true, juce::dontSendNotification);
            return;
        }
        // These must be silent too: a notified button that is off would enter the branch above and
        // switch itself on again.
        for (int i = 1; i <= 3; ++i)
            if (i != b->id && buttons_[i - 1]) buttons_[i - 1]->setToggleState(false, juce::dontSendNotification);
        setDisplayMode(b->id);
    } else if (b->id == 4) {
        storeMode_ = b->getToggleState();
        // Removes the frame from a swatch that was drawn for store mode.
        if (!storeMode_) repaint();
    } else if (b->id == 5) {
        loadFile();
    } else if (b->id == 6) {
        saveFile();
    }
}

void JColourSelector::swatchPressed(int index)
{
    if (storeMode_) {
        // Storing works for one press only. The notification below runs buttonClicked, which reads
        // the button's cleared state and repaints.
        storeMode_ = false;
        if (buttons_[3]) buttons_[3]->setToggleState(false, juce::sendNotificationSync);
        setSwatchColour(index, getCurrentColour());
        if (auto *s = getSwatch(index)) s->repaint();
        return;
    }
    setCurrentColour(getSwatchColour(index), false);
}

void JColourSelector::loadFile()
{
    char name[MAX_FILENAME_CHARS] = "";
    short path = 0;
    long type = 0;
    long types[1] = {static_cast<long>(FILETYPE_JSON)};
    if (open_dialog(name, &path, &type, types, 1) != 0) return;
    swatches_read(name, path);
    swatches_setdirty(1);
    // The current colour has not changed, but update() also sends the change message, so listeners
    // learn of the load. The repaint then makes the swatches fetch their colours again.
    update();
    repaint();
}

void JColourSelector::saveFile()
{
    char name[MAX_FILENAME_CHARS] = "untitled.ruvswatches";
    short path = 0;
    long type = 0;
    long types[1] = {static_cast<long>(FILETYPE_JSON)};
    if (saveasdialog_extended(name, &path, &type, types, 1) != 0) return;
    swatches_write(name, path);
}

void JColourSelector::paint(juce::Graphics &g)
{
    g.fillAll(juce::Colour::greyLevel(0.9f));
    if (flags_ & sliders) {
        g.setColour(juce::Colours::black);
        g.setFont(juce::Font(system_font_name(), 11.0f, juce::Font::plain));
        for (auto &s : sliders_)
            if (s && s->isVisible())
                g.drawText(s->getName() + ":", 0, s->getY(), s->getX() - 8, s->getHeight(),
                           juce::Justification::centredRight);
    }
    if (!embedded_) {
        g.setColour(juce::Colours::black);
        g.drawRect(getLocalBounds(), 1);
    }
}

void JColourSelector::resized()
{
    const int W = getWidth(), H = getHeight(), E = edgeGap_;
    const int n = getNumSwatches();
    const int k = (flags_ & showAlpha) ? 4 : 3;
    // Rows are rounded up to eight swatches each: 17 swatches give 24 / 8 = 3 rows, and with E = 4
    // that is 3 * 22 + 8 = 74 pixels.
    const int swatchSpace = n < 1 ? 0 : ((n + 7) / 8) * 22 + 2 * E;
    // Sliders want 22 pixels each but get at most 30 percent of the height: four of them with E =
    // 4 ask for 92, and a height of 200 allows 60, or 15 each.
    const int sliderSpace = (flags_ & sliders) ? std::min(22 * k + E, static_cast<int>(H * 0.3)) : 0;
    const int buttonSpace = (flags_ & textButtons) ? E + 20 : 0;
    topHeight_ = (flags_ & previewAtTop) ? std::min(2 * E + 30, static_cast<int>(H * 0.2)) : E;
    int y = topHeight_;
    if (flags_ & colourSpace) {
        const int hueWidth = std::min(static_cast<int>(W * 0.15), 50);
        // The field takes what the other parts leave. With H = 420, E = 4, a top of 38, swatches
        // 52, sliders 92 and buttons 24, it is 210 high, and y below becomes 248. Without a field,
        // y stays at topHeight_ and the parts stack from there.
        const int spaceHeight = H - swatchSpace - sliderSpace - buttonSpace - E - topHeight_;
        space_->setBounds(E, topHeight_, W - hueWidth - E - 4, spaceHeight);
        // This works out as W - hueWidth, so the strip is hueWidth - E wide: for W = 400 and E = 4
        // it starts at 350 and is 46 wide.
        const int hx = space_->getRight() + 4;
        hueStrip_->setBounds(hx, topHeight_, W - E - hx, spaceHeight);
        y = H - swatchSpace - sliderSpace - buttonSpace - E;
    }
    if (flags_ & sliders) {
        const int sliderHeight = std::max(4, sliderSpace / k);
        for (auto &s : sliders_) {
            // A hidden alpha slider takes no row, in step with k above.
            if (!s->isVisible()) continue;
            s->setBounds(static_cast<int>(W * 0.2), y, static_cast<int>(W * 0.72), sliderHeight - 2);
            y += sliderHeight;
        }
    }
    if (flags_ & textButtons) {
        const int by = y + E;
        buttons_[0]->setBounds(2 * E, by, 47, 20);
        buttons_[1]->setBounds(2 * E + 50, by, 37, 20);
        buttons_[2]->setBounds(2 * E + 90, by, 37, 20);
        // The store, load and save buttons are placed from the right edge, the mode buttons from
        // the left.
        const int right = W - 2 * E - 150;
        buttons_[3]->setBounds(right, by, 47, 20);
        buttons_[4]->setBounds(right + 50, by, 47, 20);
        buttons_[5]->setBounds(right + 100, by, 47, 20);
        y += buttonSpace;
    }
    if (flags_ & previewAtTop) preview_->setBounds(2 * E, 2 * E, W - 4 * E, topHeight_ - 4 * E);
    if (n >= 1) {
        // The grid is built here and not in the constructor, where the virtual getNumSwatches()
        // would still be the base version returning 0. It is rebuilt only when the count changes,
        // so ordinary resizing keeps the components.
        if (static_cast<int>(swatches_.size()) != n) {
            swatches_.clear();
            for (int i = 0; i < n; ++i) {
                swatches_.push_back(std::make_unique<Swatch>(*this, i));
                addAndMakeVisible(*swatches_.back());
            }
        }
        // A width of 300 gives a step of 35, with each swatch 31 wide to leave a gap of 4.
        const int step = (W - 16) / 8;
        int x = 8, sy = y + E;
        for (int i = 0; i < n; ++i) {
            swatches_[static_cast<size_t>(i)]->setBounds(x + 2, sy + 2, step - 4, 18);
            if ((i + 1) % 8 == 0) {
                x = 8;
                sy += 22;
            } else {
                x += step;
            }
        }
    }
}

void JColourSelector::mouseDown(const juce::MouseEvent &)
{
    // The start position stays fixed for the whole drag. mouseDrag adds the total offset to it, so
    // the steps do not accumulate.
    dragOrigin_ = getPosition();
}

void JColourSelector::mouseDrag(const juce::MouseEvent &e)
{
    if (embedded_) return;
    setTopLeftPosition(dragOrigin_ + e.getOffsetFromDragStart());
}

// ---- bound to the application's swatches ----

ColourSelectorWithSwatches::ColourSelectorWithSwatches(int flags, int edgeGap, int colourSpaceGap)
    : JColourSelector(flags, edgeGap, colourSpaceGap)
{
    // This promise holds because paint() fills the whole area with an opaque grey.
    setOpaque(true);
    setWantsKeyboardFocus(true);
    setBroughtToFrontOnMouseClick(true);
    setMouseClickGrabsKeyboardFocus(true);
    setName("Colour");
    // Triggers resized() while this class's overrides are in force, so the swatch grid exists once
    // construction ends.
    setSize(300, 420);
}

int ColourSelectorWithSwatches::getNumSwatches() const
{
    // resized() asks for the count before it makes any swatch, so this call precedes the first
    // colour lookup of the grid.
    swatches_init();
    return SWATCHES_COUNT;
}

juce::Colour ColourSelectorWithSwatches::getSwatchColour(int index) const
{
    jrgba c{};
    swatches_getcolor(index, &c);
    // The clamp comes first because the cast would wrap: 1.2 scales to 306, which as a byte would
    // be 50 instead of 255.
    auto byte = [](double v) { return static_cast<juce::uint8>(juce::roundToInt(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return juce::Colour(byte(c.red), byte(c.green), byte(c.blue), byte(c.alpha));
}

void ColourSelectorWithSwatches::setSwatchColour(int index, const juce::Colour &colour)
{
    // Dividing by 255 mirrors the rounding in getSwatchColour, so a byte stored here reads back
    // unchanged if the table keeps the value.
    const jrgba c{colour.getRed() / 255.0, colour.getGreen() / 255.0, colour.getBlue() / 255.0,
                  colour.getAlpha() / 255.0};
    swatches_setcolor(index, &c);
}
