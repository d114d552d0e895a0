// The sectioned list box, its section model's defaults and the painting of its rows.
#include "editor/components/hierarchicallistbox.h"

#include <algorithm>

#include "editor/components/sectionrows.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/translation.h"

namespace {

// Falls back to Arial when the preference symbol is null, has no name or has an empty one, so
// juce::Font always gets a non-empty typeface name.
juce::Font system_font(float height, int style)
{
    symbol *name = preferences_getsystemfontname();
    return juce::Font(juce::String(name && name->name && *name->name ? name->name : "Arial"), height, style);
}

// Shared by every list box: main thread only, refilled by each call.
juce::SparseSet<int> &transformed_rows()
{
    static juce::SparseSet<int> rows;
    return rows;
}

// Pixel positions shared by painting and hit testing: clicks up to x 17 count as the triangle, and
// header text starts clear of it at 26. Item text starts at 36 to leave room for an icon drawn at
// 16.
constexpr int kHeaderTextX = 26, kItemTextX = 36, kTriangleHitX = 17;

}  // namespace

// ---- model defaults -------------------------------------------------------------------------

bool HierarchicalListBoxModel::sectionShowsMoreOrLess(void *section)
{
    // A default count of 0 means the section has no limit. With a default of 5, 12 rows give true,
    // while exactly 5 give false because nothing would be hidden.
    const int d = getSectionDefaultShowingItemCount(section);
    return d != 0 && d < getNumRowsForSection(section);
}

juce::String HierarchicalListBoxModel::getSectionHeaderShowMoreText(void *section)
{
    // The label names what a click will do, not the present state: a section that already shows
    // everything offers "Show Less".
    return juce::String::fromUTF8(str_tr(sectionShowsAll(section) ? "Show Less" : "Show More"));
}

juce::Font HierarchicalListBoxModel::getSectionHeaderFont(void *)
{
    return system_font(13.0f, juce::Font::bold);
}

juce::Font HierarchicalListBoxModel::getSectionItemFont(void *, int)
{
    return system_font(13.0f, juce::Font::plain);
}

juce::Colour HierarchicalListBoxModel::getSectionItemBackgroundColour(void *, int row, bool selected)
{
    if (selected) return juce::Colours::lightblue;
    // The list box passes the row within its section, so the stripes restart in each section: row
    // 0 is whitesmoke, row 1 white.
    return row % 2 ? juce::Colours::white : juce::Colours::whitesmoke;
}

void HierarchicalListBoxModel::drawDisclosureTriangle(void *section, juce::Graphics &g, int, int height,
                                                      bool open, bool selected, bool)
{
    const float cy = static_cast<float>(height) / 2.0f;
    juce::Path p;
    // The open triangle points down and the closed one right, both centred on the row. At height
    // 20 the open tip lies at y 14.
    if (open)
        p.addTriangle(9.0f, cy - 4.0f, 13.5f, cy + 4.0f, 18.0f, cy - 4.0f);
    else
        p.addTriangle(10.0f, cy - 4.5f, 17.0f, cy, 10.0f, cy + 4.5f);
    g.setColour(getSectionHeaderTextColour(section, selected));
    g.fillPath(p);
}

void HierarchicalListBoxModel::drawMoreOrLess(void *section, juce::Graphics &g, int width, int height)
{
    const juce::String text = getSectionHeaderShowMoreText(section);
    // Measures with the font already set on g, so the caller must set it first, as paintHeader
    // does. At width 200 a 60 pixel label starts at 135 and ends at 195, leaving a 5 pixel margin.
    const int w = g.getCurrentFont().getStringWidth(text);
    g.drawText(text, width - 5 - w, 0, w + 5, height, juce::Justification::centredLeft, true);
}

// ---- the list box ------------------------------------------------------------------------------

HierarchicalListBox::HierarchicalListBox(const juce::String &name, HierarchicalListBoxModel *model)
    : juce::ListBox(name, nullptr), sectionModel(model)
{
    // The model base is complete only now.
    setModel(this);
    if (model) setRowHeight(model->getRowHeight());
}

int HierarchicalListBox::getNumRows()
{
    return sectionModel ? sectionrows::numRows(*sectionModel) : 0;
}

// Painting, clicks, keys and selection all translate flat list rows through here. Callers treat a
// null section as "no such row" and test it before they use sectionModel.
sectionrows::Place HierarchicalListBox::placeOf(int row)
{
    return sectionModel ? sectionrows::rowToSectionAndRow(*sectionModel, row) : sectionrows::Place{};
}

void HierarchicalListBox::rowToSectionAndRow(int row, void *&section, int &rowInSection, bool &isHeader)
{
    const sectionrows::Place p = placeOf(row);
    section = p.section;
    rowInSection = p.row;
    isHeader = p.header;
}

int HierarchicalListBox::sectionRowCount(void *section)
{
    return sectionModel ? sectionrows::sectionRowCount(*sectionModel, section) : 0;
}

int HierarchicalListBox::sectionAndRowToRow(void *section, int row)
{
    int start = 0, h = 0;
    if (!sectionModel || !sectionrows::sectionStart(*sectionModel, section, start, h)) return 0;
    // h adds the section's header offset: with start 10 and h 1, item 2 is list row 13. The 0
    // returned on failure is also the number of the list's first row.
    return start + row + h;
}

void HierarchicalListBox::toggleHeaderOpen(void *section)
{
    if (sectionModel) setHeaderOpen(section, !sectionModel->isSectionOpen(section));
}

void HierarchicalListBox::setHeaderOpen(void *section, bool open)
{
    if (sectionModel) sectionrows::setOpen(*this, *sectionModel, section, open);
}

void HierarchicalListBox::toggleMoreOrLess(void *section)
{
    if (!sectionModel) return;
    sectionModel->sectionSetShowsAll(section, !sectionModel->sectionShowsAll(section));
    // The model is told after the flag has flipped, so it sees the new state. updateContent() then
    // makes the list ask for its row count again, and repaint() redraws the header label.
    sectionModel->sectionShowingAllChanged(section);
    updateContent();
    repaint();
}

void HierarchicalListBox::scrollToSectionHeader(void *section)
{
    int start = 0, h = 0;
    if (!sectionModel || !sectionrows::sectionStart(*sectionModel, section, start, h)) start = 0;
    const int total = getNumRows(), shown = getNumRowsOnScreen();
    // setVerticalPosition takes a fraction of the scrollable range, not a row. With 100 rows, 20
    // on screen and start 40, 40 / 80 gives 0.5; start 90 is clamped to 1. When all rows fit, the
    // fixed 0 avoids dividing by zero.
    setVerticalPosition(total > shown ? std::clamp(static_cast<double>(start) / (total - shown), 0.0, 1.0)
                                      : 0.0);
}

bool HierarchicalListBox::selectable(int row)
{
    const auto [s, i, header] = placeOf(row);
    return s && (!header || sectionModel->sectionHeaderIsSelectable(s));
}

void HierarchicalListBox::selectNext()
{
    if (!sectionModel) return;
    // getSelectedRow(0) is -1 when nothing is selected, so the walk must accept that as a starting
    // point. The lambda lets it ask about header rows without knowing this class.
    const sectionrows::Walk w{getSelectedRow(0), getNumRows(), sectionModel->getSelectionIsCircular(),
                              sectionModel->getTopIsSelectable(), [this](int r) { return selectable(r); }};
    sectionrows::apply(*this, sectionModel, sectionrows::nextRow(w));
}

void HierarchicalListBox::selectPrevious()
{
    if (!sectionModel) return;
    const sectionrows::Walk w{getSelectedRow(0), getNumRows(), sectionModel->getSelectionIsCircular(),
                              sectionModel->getTopIsSelectable(), [this](int r) { return selectable(r); }};
    sectionrows::apply(*this, sectionModel, sectionrows::previousRow(w));
}

bool HierarchicalListBox::otherKeyPressed(const juce::KeyPress &key, int row)
{
    // isKeyCode ignores modifiers, so Shift+Up moves the selection too. Both arrows are consumed
    // here and never reach the model's otherKeyPressed.
    if (key.isKeyCode(juce::KeyPress::upKey)) {
        selectPrevious();
        return true;
    }
    if (key.isKeyCode(juce::KeyPress::downKey)) {
        selectNext();
        return true;
    }
    return sectionModel && sectionModel->otherKeyPressed(key, row);
}

// The result refers to a set that the next call on any list box overwrites, so copy it to keep it.
// The section comes back through the reference parameter.
const juce::SparseSet<int> &HierarchicalListBox::transformRows(const juce::SparseSet<int> &rows,
                                                               void *&section)
{
    juce::SparseSet<int> &out = transformed_rows();
    sectionrows::transformRows(rows, out, section, [this](int row) { return placeOf(row); });
    return out;
}

// ---- model operations -----------------------------------------------------------------------------

void HierarchicalListBox::paintListBoxItem(int row, juce::Graphics &g, int width, int height, bool selected)
{
    const auto [s, i, header] = placeOf(row);
    if (!s) return;
    if (header)
        paintHeader(s, g, width, height, selected);
    else
        paintItem(s, i, g, width, height, selected);
}

void HierarchicalListBox::paintHeader(void *s, juce::Graphics &g, int width, int height, bool selected)
{
    HierarchicalListBoxModel &m = *sectionModel;
    // A model that paints the whole header itself returns true, and nothing below runs.
    if (m.paintSectionHeader(s, g, width, height, selected)) return;
    // The background shows selection only for selectable headers, whereas the triangle and text
    // colours receive the raw selected flag.
    g.fillAll(m.getSectionHeaderBackgroundColour(s, selected && m.sectionHeaderIsSelectable(s)));
    m.drawDisclosureTriangle(s, g, width, height, m.isSectionOpen(s), selected, false);
    g.setFont(m.getSectionHeaderFont(s));
    g.setColour(m.getSectionHeaderTextColour(s, selected));
    juce::String text = m.getSectionHeaderName(s);
    // The count is the section's full row count, even while only its default number is showing.
    if (m.getSectionHeaderShowItemCount(s)) text << " (" << m.getNumRowsForSection(s) << ")";
    g.drawText(text, kHeaderTextX, 0, width - kHeaderTextX, height, juce::Justification::centredLeft, true);
    if (!m.isSectionOpen(s) || !m.sectionShowsMoreOrLess(s)) return;
    const juce::Font &font = g.getCurrentFont();
    // The label is dropped when the header text leaves too little room: at width 200 with 100
    // pixels of text, 74 remain, so a 60 pixel label is drawn and a 74 pixel one is not.
    if (font.getStringWidth(m.getSectionHeaderShowMoreText(s)) <
        width - kHeaderTextX - font.getStringWidth(text))
        m.drawMoreOrLess(s, g, width, height);
}

void HierarchicalListBox::paintItem(void *s, int i, juce::Graphics &g, int width, int height, bool selected)
{
    HierarchicalListBoxModel &m = *sectionModel;
    if (m.paintSectionRowItem(s, i, g, width, height, selected)) return;
    g.fillAll(m.getSectionItemBackgroundColour(s, i, selected));
    const juce::Font font = m.getSectionItemFont(s, i);
    g.setColour(m.getSectionItemTextColour(s, i, selected));
    juce::Image icon;
    juce::String text, detail;
    m.getSectionItem(s, i, icon, nullptr, text, detail);
    if (icon.isValid()) g.drawImageAt(icon, 16, 4);
    const juce::Font bold = font.boldened();
    g.setFont(bold);
    g.drawText(text, kItemTextX, 0, width - kItemTextX, height, juce::Justification::centredLeft, true);
    if (detail.isEmpty()) return;
    // The detail follows the bold text, so its offset must come from the bold font's width; the
    // plain font would misplace it. If the text overruns the row, std::max keeps the width from
    // going negative.
    const int x = kItemTextX + bold.getStringWidth(text);
    g.setFont(font);
    g.drawText(" " + detail, x, 0, std::max(0, width - x), height, juce::Justification::centredLeft, true);
}

void HierarchicalListBox::listBoxItemClicked(int row, const juce::MouseEvent &e)
{
    const auto [s, i, header] = placeOf(row);
    if (!s) return;
    if (!header) {
        sectionModel->sectionItemClicked(s, i, e);
        return;
    }
    // The model gets the first chance at a header click, and returning true suppresses the
    // built-in toggles. Otherwise x up to 17 opens or closes the section, and anywhere further
    // right switches more or less, not just on the label.
    if (sectionModel->sectionHeaderClicked(s, e)) return;
    if (e.x <= kTriangleHitX)
        toggleHeaderOpen(s);
    else if (sectionModel->sectionShowsMoreOrLess(s))
        toggleMoreOrLess(s);
}

void HierarchicalListBox::listBoxItemDoubleClicked(int row, const juce::MouseEvent &e)
{
    const auto [s, i, header] = placeOf(row);
    if (!s) return;
    if (header)
        toggleHeaderOpen(s);
    else
        sectionModel->sectionItemDoubleClicked(s, i, e);
}

void HierarchicalListBox::deleteKeyPressed(int row)
{
    const auto [s, i, header] = placeOf(row);
    // Unlike item clicks, this also reaches the model for header rows, without saying so;
    // returnKeyPressed does the same.
    if (s) sectionModel->deleteKeyPressed(s, i);
}

void HierarchicalListBox::returnKeyPressed(int row)
{
    const auto [s, i, header] = placeOf(row);
    if (s) sectionModel->returnKeyPressed(s, i);
}

juce::Component *HierarchicalListBox::refreshComponentForRow(int row, bool selected,
                                                             juce::Component *existing)
{
    const auto [s, i, header] = placeOf(row);
    if (!s || header) {
        // JUCE hands over ownership of existing, which must be either returned or deleted. A
        // component made for an item row can arrive here for a header row, which has none.
        delete existing;
        return nullptr;
    }
    return sectionModel->refreshComponentForSectionRow(s, i, selected, existing);
}

juce::var HierarchicalListBox::getDragSourceDescription(const juce::SparseSet<int> &rows)
{
    if (!sectionModel) return {};
    void *s;
    const juce::SparseSet<int> &within = transformRows(rows, s);
    // within holds rows relative to section s, not list rows. An empty var tells JUCE not to start
    // a drag.
    return s ? sectionModel->getSectionDragSourceDescription(s, within) : juce::var();
}

void HierarchicalListBox::selectedRowsChanged(int lastRow)
{
    const auto [s, i, header] = placeOf(lastRow);
    // The model hears nothing when the selection lands on a header.
    if (s && !header) sectionModel->selectedRowsChangedInSection(s, i);
}
