// The lesson list box's face. Rows come from the box: its "getitemcount" and
// "getitem" (cover surface, texts, state and the unseen flag), the colour of a state
// from its "getstatecolor". Pointer tracking covers the list and every row inside it,
// so the play button follows the pointer and leaves when it leaves the list.
#include "editor/components/lessonlist_component.h"

#include "graphics/jgraphics/drawableremapper.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "objects/ui/uiface_boxes.h"
#include "ruv/dispatch.h"
#include "ruv/jcolor.h"
#include "ruv/jsvg.h"
#include "ruv/object.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

juce::Colour named(const char *name)
{
    // Opaque black is the fallback if the lookup leaves the colour unwritten.
    jrgba c{0, 0, 0, 1};
    jcolor_getcolor(S(name), &c, nullptr);
    return juce_color_from_jrgba(&c);
}

juce::Font system_font(bool bold)
{
    symbol *name = preferences_getsystemfontname();
    return juce::Font(name && *name->name ? name->name : "Arial", 13.0f,
                      bold ? juce::Font::bold : juce::Font::plain);
}

juce::String utf8(const char *text)
{
    return juce::String::fromUTF8(text ? text : "");
}

// The text laid out for the width and drawn left-aligned, vertically centred in the area.
void draw_text(juce::Graphics &g, const juce::AttributedString &text, juce::Rectangle<float> area,
               bool balanced)
{
    juce::TextLayout layout;
    if (balanced)
        layout.createLayoutWithBalancedLineLengths(text, area.getWidth());
    else
        layout.createLayout(text, area.getWidth());
    // Half the spare height goes above the text: 28 high in an area of 40 starts 6 down. Text
    // taller than its area starts at the top and runs on below it, since the drawing height is
    // that of the text.
    const float h = layout.getHeight();
    layout.draw(g, area.withTrimmedTop(std::max(0.0f, (area.getHeight() - h) / 2)).withHeight(h));
}

juce::AttributedString plain_text(const juce::String &s, const juce::Font &f, juce::Colour c)
{
    juce::AttributedString a;
    a.setJustification(juce::Justification::centredLeft);
    a.append(s, f, c);
    return a;
}

const juce::Drawable *novel_badge()
{
    void *drawable = nullptr;
    jsvg_load_drawable(S("novel.svg"), &drawable);
    return static_cast<const juce::Drawable *>(drawable);
}

}  // namespace

int LessonList::getNumRows()
{
    // Stays 0 when the box is gone or does not answer, which leaves the list empty.
    long count = 0;
    if (box_ && !object_isnogood(box_)) object_method(box_, S("getitemcount"), &count);
    return static_cast<int>(count);
}

// Records where the pointer is and tells whether anything changed, so that pointerAt can skip the
// repaint while the pointer moves within one row and one zone. Row -1 means no row.
bool LessonList::track(int row, bool pressed, bool inbutton)
{
    const bool changed = row != row_ || pressed != (pressed_ != 0) || inbutton != (inbutton_ != 0);
    row_ = row;
    pressed_ = pressed ? 1 : 0;
    inbutton_ = inbutton ? 1 : 0;
    return changed;
}

void LessonList::paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool)
{
    width_ = width;
    const float W = static_cast<float>(width), H = static_cast<float>(height);
    // Painted before the box is asked for the item, so a row whose item cannot be had still shows
    // its stripe.
    g.fillAll(named(row % 2 == 0 ? "lessonbrowser_row2_background" : "lessonbrowser_row1_background"));
    const juce::Font plain = system_font(false), bold = system_font(true);

    // The box fills these in through their addresses, in the order "getitem" expects. The row
    // number travels as a pointer-sized value, not as an address, and texts left null are drawn as
    // empty.
    t_jsurface *image = nullptr;
    const char *title = nullptr, *description = nullptr, *statetext = nullptr, *datetext = nullptr;
    long state = 0, isnew = 0;
    if (!box_ || object_isnogood(box_) ||
        !object_method(box_, S("getitem"), reinterpret_cast<void *>(static_cast<long>(row)), &image, &title,
                       &description, &statetext, &datetext, &state, &isnew))
        return;

    // The badge covers x from 9 to 34, so an unseen lesson's title starts at 37 instead of 17. Its
    // right edge stays at W - 140: in a row 400 wide it runs from 37 to 260, and the cover starts
    // at 270.
    const float t = isnew ? 37.0f : 17.0f;
    if (isnew)
        if (const juce::Drawable *badge = novel_badge()) {
            // The recolouring goes into a copy, which leaves the loaded drawable as it was.
            DrawableRemapper remapper(badge);
            remapper.setMapColor(juce::Colours::black, juce::Colours::red);
            if (auto copy = remapper.createRemappedCopy())
                copy->drawWithin(g, {9, 8, 25, 25}, juce::RectanglePlacement::centred, 1.0f);
        }

    const juce::Colour text = named("patcherbrowser_results_textcolor");
    draw_text(g, plain_text(utf8(title), bold, text), {t, 10, (W - 140) - t, 20}, true);
    draw_text(g, plain_text(utf8(description), plain, text), {17, 30, W - 157, 40}, false);

    jrgba c{0, 0, 0, 1};
    object_method(box_, S("getstatecolor"), reinterpret_cast<void *>(state), &c);
    juce::AttributedString line;
    line.setJustification(juce::Justification::centredLeft);
    line.append(utf8(statetext), state == 0 ? plain : bold, juce_color_from_jrgba(&c));
    // The date is optional; without it the two spaces that separate it from the state are left out
    // too.
    if (datetext && *datetext) {
        line.append("  ", plain, text);
        line.append(utf8(datetext), plain, text);
    }
    draw_text(g, line, {17, 70, W - 157, 20}, false);

    if (image && image->image.isValid())
        g.drawImage(image->image, juce::Rectangle<float>(W - 130, 0, 130, H),
                    juce::RectanglePlacement::stretchToFit);

    if (row == row_) {
        // This square, 45 on a side, must match the test in pointerAt, which repeats its numbers.
        // The tops and heights in this method assume the row height of 100 that
        // LessonListComponent sets.
        const juce::Rectangle<float> button(W - 87, 25, 45, 45);
        g.setColour(juce::Colours::white.withAlpha(inbutton_ ? 0.9f : 0.64f));
        g.fillEllipse(button);
        g.setColour(juce::Colours::darkgrey);
        g.drawEllipse(button, 5.0f);
        juce::Path triangle;
        triangle.addTriangle(W - 70, 38, W - 53, 48, W - 70, 58);
        g.fillPath(triangle);
    }
}

// list_ is built from model_.get(), so model_ has to be declared before it in the class: members
// are initialised in the order of their declaration.
LessonListComponent::LessonListComponent(object *box)
    : box_(box),
      model_(std::make_unique<LessonList>(box)),
      list_(std::make_unique<juce::ListBox>(juce::String(), model_.get()))
{
    list_->setRowHeight(100);
    list_->setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    // The pointer events go to the list's inner components, not to this one; true asks for those
    // of nested children as well.
    list_->addMouseListener(this, true);
    addAndMakeVisible(*list_);
    setVisible(true);
}

LessonListComponent::~LessonListComponent()
{
    // The listener comes off while the list still exists, and the list is destroyed here while its
    // model is still alive.
    list_->removeMouseListener(this);
    list_.reset();
}

void LessonListComponent::resized()
{
    list_->setBounds(getLocalBounds());
}

void LessonListComponent::layout()
{
    resized();
    // Setting the same bounds again causes no repaint, so one is asked for in any case.
    list_->repaint();
}

void LessonListComponent::refresh()
{
    // Row numbers may stand for other lessons after a change, so the old selection is dropped
    // before the rows are counted again and the list returns to its top.
    list_->deselectAllRows();
    list_->updateContent();
    list_->scrollToEnsureRowIsOnscreen(0);
    list_->repaint();
}

// Expects p in the list's coordinates, not in those of the row or component the event came from.
void LessonListComponent::pointerAt(juce::Point<int> p, bool down)
{
    LessonList &m = *model_;
    if (!list_->getLocalBounds().contains(p)) {
        m.track(-1, false, false);
        list_->repaint();
        return;
    }
    const int row = list_->getRowContainingPosition(p.x, p.y);
    // The box is asked for its count again, since it may have fallen after the list last updated
    // its rows.
    if (row >= 0 && row < m.getNumRows()) {
        const juce::Rectangle<int> r = list_->getRowPosition(row, true);
        const int dx = p.x - r.getX(), dy = p.y - r.getY(), W = m.rowWidth();
        // Tests the square around the circle, so its corners count as the button. With W = 400, dx
        // from 313 to 357 and dy from 25 to 69 are inside.
        const bool inbutton = W - 87 <= dx && dx < W - 42 && 25 <= dy && dy < 70;
        if (m.track(row, down, inbutton)) list_->repaint();
    } else if (m.hoverRow() != -1) {
        m.track(-1, false, false);
        list_->repaint();
    }
}

void LessonListComponent::handleMouse(const juce::MouseEvent &e, bool down)
{
    pointerAt(e.getEventRelativeTo(list_.get()).getPosition(), down);
}

void LessonListComponent::releaseAt(juce::Point<int> p)
{
    // Tracks the release point first, so the row reported is the one under the pointer now, not
    // the one that was pressed. A release outside the rows leaves -1 and sends nothing. The point
    // goes to the box in list coordinates.
    pointerAt(p, false);
    const int row = model_->hoverRow();
    if (row >= 0 && box_ && !object_isnogood(box_))
        object_method(box_, S("itemclicked"), reinterpret_cast<void *>(static_cast<long>(row)),
                      reinterpret_cast<void *>(static_cast<long>(p.x)),
                      reinterpret_cast<void *>(static_cast<long>(p.y)));
}

void LessonListComponent::mouseUp(const juce::MouseEvent &e)
{
    releaseAt(e.getEventRelativeTo(list_.get()).getPosition());
}

namespace {

LessonListComponent *list_of(void *c)
{
    // Null or a component of another type gives null, and the faces below then do nothing.
    return dynamic_cast<LessonListComponent *>(static_cast<juce::Component *>(c));
}

[[maybe_unused]] const bool g_faces_installed = [] {
    UiBoxFaces &faces = ui_box_faces();
    // The new component is handed over as a bare pointer, so whoever receives it has to delete it.
    faces.lessonlist_new = [](object *box) -> void * { return new LessonListComponent(box); };
    faces.lessonlist_refresh = [](void *c) {
        if (LessonListComponent *l = list_of(c)) l->refresh();
    };
    faces.lessonlist_repaintrow = [](void *c, long row) {
        if (LessonListComponent *l = list_of(c)) l->list().repaintRow(static_cast<int>(row));
    };
    faces.lessonlist_layout = [](void *c) {
        if (LessonListComponent *l = list_of(c)) l->layout();
    };
    return true;
}();

}  // namespace
