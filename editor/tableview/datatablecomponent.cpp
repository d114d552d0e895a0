// The cell component base of the table view.
#include "editor/tableview/datatablecomponent.h"

#include "editor/components/editor_look.h"
#include "editor/tableview/dataviewcomponent.h"
#include "graphics/jgraphics/jpopupmenu_internal.h"
#include "ruv/symbol.h"

void DataTableMouseListener::mouseEnter(const juce::MouseEvent &e)
{
    owner->pointerEntered(e);
}

void DataTableMouseListener::mouseExit(const juce::MouseEvent &e)
{
    owner->pointerLeft(e);
}

DataTableComponent::DataTableComponent(DataViewComponent *o, long opts, symbol *l)
    : owner(o),
      options(static_cast<int32_t>(opts)),
      mouseListener(std::make_unique<DataTableMouseListener>(this)),
      labelGoneAt(juce::Time::getApproximateMillisecondCounter()),
      label(l ? l : gensym(""))
{
    // The second argument makes the listener hear the children's events as well, which
    // pointerEntered and pointerLeft depend on.
    addMouseListener(mouseListener.get(), true);
}

DataTableComponent::~DataTableComponent()
{
    // The listener is a member and is destroyed before the Component base, whose list must not
    // keep a pointer to it.
    removeMouseListener(mouseListener.get());
}

void DataTableComponent::stopReportingPointer()
{
    removeMouseListener(mouseListener.get());
}

namespace {

int toolkit_menu_runner(const juce::PopupMenu &menu, const juce::PopupMenu::Options &options)
{
    return jpopupmenu_show(menu, options);
}

DataTableComponent::MenuRunner g_menuRunner = &toolkit_menu_runner;

}  // namespace

void DataTableComponent::setMenuRunner(MenuRunner runner)
{
    g_menuRunner = runner ? runner : &toolkit_menu_runner;
}

int DataTableComponent::runMenu(const juce::PopupMenu &menu, const juce::PopupMenu::Options &options)
{
    // The table may be deleted while the menu is open, so it is held by a safe pointer and tested
    // again. The cell may go too, which is why no member is read once the runner returns.
    juce::Component::SafePointer<DataViewComponent> o(owner);
    if (o) o->menuShowing = true;
    const int chosen = g_menuRunner(menu, options);
    if (o) o->menuShowing = false;
    return chosen;
}

void DataTableComponent::setSectionRowAndColumn(void *s, int r, int c)
{
    section = s;
    row = r;
    column = c;
    // Comes last because a cell's setState may read its value by the section, row and column just
    // stored.
    setState();
}

void DataTableComponent::notifyClicked()
{
    if (owner) owner->notifySectionCellClicked(section, row, column);
}

void DataTableComponent::notifyContextualClicked()
{
    if (owner) owner->notifySectionCellContextualClicked(section, row, column);
}

// The listener hears the cell's own events and those of its children: moving from the
// cell onto a child is an exit of one and an entry of the other, but the pointer never
// left the cell.
void DataTableComponent::pointerEntered(const juce::MouseEvent &e)
{
    if (pointerInside) return;
    pointerInside = true;
    if (owner) owner->mouseEnteredSectionCell(section, row, column, e.getEventRelativeTo(this));
}

void DataTableComponent::pointerLeft(const juce::MouseEvent &e)
{
    // The event may come from a child, so its position is converted to the cell's coordinates
    // before the bounds test. In a cell of 100 by 20 an exit at 40, 10 is ignored and one at 40,
    // 25 is reported.
    const juce::MouseEvent here = e.getEventRelativeTo(this);
    if (!pointerInside || getLocalBounds().contains(here.getPosition())) return;
    pointerInside = false;
    if (owner) owner->mouseExitedSectionCell(section, row, column, here);
}

// No colour is set here: the line uses whatever the derived class's paint left in the graphics
// context.
void DataTableComponent::paint(juce::Graphics &g)
{
    if (owner && owner->shouldDrawBottomLine(section, row, column))
        g.fillRect(0, getHeight() - 1, getWidth(), 1);
}

void DataTableComponent::labelWentAway()
{
    labelGoneAt = juce::Time::getApproximateMillisecondCounter();
}

bool DataTableComponent::labelJustWentAway() const
{
    // A label gone at 1000 counts as just gone up to 1049 and no longer at 1050. The constructor
    // also stamps the time, so a new cell answers true at first.
    return juce::Time::getApproximateMillisecondCounter() - labelGoneAt < 50;
}

void DataTableComponent::calculateScreenRect(juce::Rectangle<int> &r, int item, int dx, float fontHeight,
                                             float k)
{
    if (item == -1) return;
    const int standard = static_cast<int>(1.6f * fontHeight);
    int w = 0, h = 0;
    juce::LookAndFeel::getDefaultLookAndFeel().getIdealPopupMenuItemSize("Foo", false, standard, w, h);
    r.setX(r.getX() + dx);
    // Lifts the rectangle by the rows above the item plus a correction for the font. With item 2,
    // rows 20 high, font height 20 and k 1, a y of 200 becomes 200 - 40 - 12 = 148. An item of -1
    // leaves it unchanged.
    r.setY(r.getY() - item * h - static_cast<int>(fontHeight * 0.5f * k + 2.0f));
    r.setHeight(1);
}

void DataTableComponent::drawArrows(juce::Graphics &g, float x)
{
    const float h = static_cast<float>(getHeight()), cy = h / 2.0f;
    juce::Path p;
    // All sizes scale with the cell's height. At height 20 the upper arrow spans y 8 to its tip at
    // 4, the lower one 12 to 16, and both are 5.2 wide.
    p.addTriangle(x, cy - 0.1f * h, x + 0.26f * h, cy - 0.1f * h, x + 0.13f * h, cy - 0.3f * h);
    p.addTriangle(x, cy + 0.1f * h, x + 0.26f * h, cy + 0.1f * h, x + 0.13f * h, cy + 0.3f * h);
    g.setColour(editor_theme_colour("ruvwindow_posttext", juce::Colours::black));
    g.fillPath(p);
}
