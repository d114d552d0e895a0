// Rows of a sectioned list: the mapping between a list's flat row numbers and
// (section, row within the section), and the keyboard walk to the next or previous
// selectable row. Shared by the sectioned list and table boxes; `Model` is any section
// model with getNumSections, getSectionAtIndex, isSectionHeaderVisible, isSectionOpen,
// getNumRowsForSection, getSectionDefaultShowingItemCount and sectionShowsAll; `Box`
// is the toolkit list box showing the sections.
#pragma once

#include <functional>

namespace sectionrows {

// Where a flat row falls: its section (null outside every section), the row within
// the section (-1 on a header row) and whether it is the header row.
struct Place {
    void *section = nullptr;
    int row = -1;
    bool header = false;
};

template <typename Model>
int headerRows(Model &m, void *s)
{
    return m.isSectionHeaderVisible(s) ? 1 : 0;
}

// The rows a section shows: its header, then, while open, its rows (cut to the
// default showing count unless it shows all).
template <typename Model>
int sectionRowCount(Model &m, void *s)
{
    const int h = headerRows(m, s);
    if (!m.isSectionOpen(s)) return h;
    int n = m.getNumRowsForSection(s);
    const int d = m.getSectionDefaultShowingItemCount(s);
    if (d != 0 && !m.sectionShowsAll(s) && n > d) n = d;
    return h + n;
}

template <typename Model>
int numRows(Model &m)
{
    int total = 0;
    const int n = m.getNumSections();
    for (int i = 0; i < n; ++i) total += sectionRowCount(m, m.getSectionAtIndex(i));
    return total;
}

template <typename Model>
Place rowToSectionAndRow(Model &m, int row)
{
    Place p;
    int start = 0;
    const int n = m.getNumSections();
    for (int i = 0; i < n && row >= 0; ++i) {
        void *s = m.getSectionAtIndex(i);
        const int count = sectionRowCount(m, s);
        if (row < start + count) {
            const int h = headerRows(m, s);
            p.section = s;
            p.header = h == 1 && row == start;
            p.row = row - start - h;
            return p;
        }
        start += count;
    }
    return p;
}

// The flat row of a section's first row (its header when shown); false when the
// model does not list the section.
template <typename Model>
bool sectionStart(Model &m, void *section, int &start, int &h)
{
    start = 0;
    const int n = m.getNumSections();
    for (int i = 0; i < n; ++i) {
        void *s = m.getSectionAtIndex(i);
        if (s == section) {
            h = headerRows(m, s);
            return true;
        }
        start += sectionRowCount(m, s);
    }
    h = 0;
    return false;
}

// The keyboard walk. `acceptable` says whether a flat row may be selected.
struct Walk {
    int current = -1;  // the selected row, -1 for none
    int count = 0;
    bool circular = true;
    bool topSelectable = false;
    std::function<bool(int)> acceptable;
};

// What a walk ends in: nothing changes, a row is selected, or the top is reached
// (everything deselected and the model told).
struct Step {
    enum Kind { none, select, top } kind = none;
    int row = -1;
};

inline Step nextRow(const Walk &w)
{
    if (w.count <= 0) return {};
    bool wrapped = false;
    for (int r = w.current + 1;; ++r) {
        if (r >= w.count) {
            if (!w.circular) return {};
            if (w.topSelectable) return {Step::top, -1};
            if (wrapped) return {};
            wrapped = true;
            r = 0;
        }
        if (r == w.current) return {};
        if (w.acceptable(r)) return {Step::select, r};
    }
}

inline Step previousRow(const Walk &w)
{
    if (w.count <= 0) return {};
    bool wrapped = false;
    int r = w.current - 1;
    if (w.current < 0) {
        if (!w.circular) return {};
        r = w.count - 1;
        wrapped = true;
    }
    for (;; --r) {
        if (r < 0 || (r == 0 && !w.acceptable(0))) {
            if (w.topSelectable) return {Step::top, -1};
            if (!w.circular || wrapped) return {};
            wrapped = true;
            r = w.count - 1;
        }
        if (r == w.current) return {};
        if (w.acceptable(r)) return {Step::select, r};
    }
}

// Carries out a walk's end on the list box.
template <typename Box, typename Model>
void apply(Box &box, Model *model, const Step &step)
{
    if (step.kind == Step::select) {
        box.selectRow(step.row);
    } else if (step.kind == Step::top) {
        box.deselectAllRows();
        if (model) model->topWasSelected();
    }
}

// Opens or closes a section, tells the model and shows the change.
template <typename Box, typename Model>
void setOpen(Box &box, Model &m, void *section, bool open)
{
    m.sectionSetOpen(section, open);
    m.sectionOpeningChanged(section);
    box.updateContent();
    box.repaint();
}

// A set of flat row ranges as rows within a section: each range is translated from
// its own first row, not split where sections meet; the section is the last range's
// (null for no ranges). `Set` is the toolkit's sparse set; `place` maps a flat row.
template <typename Set, typename PlaceOf>
void transformRows(const Set &rows, Set &out, void *&section, PlaceOf place)
{
    out.clear();
    section = nullptr;
    for (int k = 0; k < rows.getNumRanges(); ++k) {
        const auto r = rows.getRange(k);
        const Place p = place(r.getStart());
        const int length = r.getLength() > 0 ? r.getLength() : 0;
        out.addRange({p.row, p.row + length});
        section = p.section;
    }
}

}  // namespace sectionrows
