// The project tree's rows and their painting, and the maker of the "projectview" box's
// face. Names and menus come from the model as symbols; files dropped on the tree go
// to it as symbols of their composed-form paths, and object drags by their text form.
#include "editor/components/projectview_component.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/jgraphics/jcolor_juce.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "objects/ui/projectview.h"
#include "objects/ui/uiface_boxes.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/charset.h"
#include "ruv/dispatch.h"
#include "ruv/jdrag.h"
#include "ruv/jmenu.h"
#include "ruv/jmenu_enumerate.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// Shows a model's categories and their items as a tree, and sends clicks, selections, drags, drops
// and deletions back to the model as messages. regenerateTree() does the central work: it has the
// model note the selection, throws the rows away, builds new ones from the model's lists through
// the filter and the sort order, and has the selection restored. Rows keep the category pointer
// and the name symbol and ask for their text each time they paint. The tree owns its rows, so code
// that causes a rebuild must not touch its own row afterwards.
symbol *S(const char *s)
{
    return gensym(s);
}

juce::Colour named(const char *name, juce::Colour fallback = juce::Colours::black)
{
    return jcolor_juce(name, fallback);
}

void *ptr(long v)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(v));
}

// A missing model answers 0. For messages that answer an error code 0 also means success, so
// callers of those must check the out pointer as well.
long ask(object *model, const char *message)
{
    return model ? static_cast<long>(reinterpret_cast<intptr_t>(object_method(model, S(message)))) : 0;
}

template <typename... A>
long ask(object *model, const char *message, A... args)
{
    if (!model) return 0;
    return static_cast<long>(reinterpret_cast<intptr_t>(object_method(model, S(message), args...)));
}

long attr_long(object *model, const char *name)
{
    return model ? object_attr_getlong(model, S(name)) : 0;
}

// White space dropped, the rest lower-case.
std::string normalised(const char *text)
{
    std::string out;
    // Null reads as empty text. The casts to unsigned char matter because isspace and tolower are
    // undefined for negative values, which bytes of UTF-8 text can be. " My Patch" becomes
    // "mypatch".
    for (const char *p = text ? text : ""; *p; ++p)
        if (!std::isspace(static_cast<unsigned char>(*p)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
    return out;
}

// The filter must already have gone through normalised(). An empty filter lets even a null name
// pass; otherwise "My Patch" is found by "patch" and also by "yp", since the space is dropped
// before the search.
bool matches(symbol *name, const std::string &filter)
{
    if (filter.empty()) return true;
    if (!name || !*name->name) return false;
    return normalised(name->name).find(filter) != std::string::npos;
}

juce::Font system_font(float size, bool bold, bool italic)
{
    symbol *name = preferences_getsystemfontname_style(bold ? 1 : 0, italic ? 1 : 0);
    const juce::String face = name && *name->name ? name->name : "Arial";
    return juce::Font(face, size, (bold ? juce::Font::bold : 0) | (italic ? juce::Font::italic : 0));
}

// The names the model lists for the category (explicit ones only unless flat), or none.
std::vector<symbol *> names_of(object *model, void *category, bool flat)
{
    std::vector<symbol *> names;
    long count = 0;
    atom *atoms = nullptr;
    const long err =
        ask(model, flat ? "getitemsforcategory" : "getexplicititemsforcategory", category, &count, &atoms);
    // Atoms that are not symbols are skipped, so the result can be shorter than count. The array
    // is freed here even when the model reports an error.
    if (err == 0 && atoms)
        for (long i = 0; i < count; ++i)
            if (atom_gettype(atoms + i) == atomtype_sym) names.push_back(atom_getsym(atoms + i));
    if (atoms) sysmem_freeptr(atoms);
    return names;
}

// The symbols for dropped files, each path in composed form.
std::vector<atom> file_atoms(const juce::StringArray &files)
{
    std::vector<atom> atoms(static_cast<size_t>(files.size()));
    for (int i = 0; i < files.size(); ++i) {
        const juce::String &f = files[i];
        char *composed = nullptr;
        long size = 0;
        ruvstring_conform(f.toRawUTF8(), static_cast<long>(f.getNumBytesAsUTF8()), &composed, &size);
        // If no composed form comes back, the path is used as it stands, so there is one atom for
        // each file in the same order.
        atom_setsym(&atoms[static_cast<size_t>(i)], S(composed ? composed : f.toRawUTF8()));
        if (composed) sysmem_freeptr(composed);
    }
    return atoms;
}

bool popup_click(const juce::MouseEvent &e)
{
    return e.mods.isPopupMenu();
}

// Pops the model's menu up at the click; the chosen index, or -1.
long popup(ProjectViewComponent &owner, long count, symbol **names, const juce::MouseEvent &e)
{
    if (!names || count <= 0) return -1;
    const juce::Point<int> at = e.getScreenPosition();
    return jmenu_proxy_popup(count, names, owner.view(), at.x, at.y);
}

void fill_triangle(juce::Graphics &g, std::initializer_list<juce::Point<float>> corners, bool filled)
{
    juce::Path p;
    bool first = true;
    for (const auto &c : corners) {
        if (first)
            p.startNewSubPath(c);
        else
            p.lineTo(c);
        first = false;
    }
    p.closeSubPath();
    g.setColour(juce::Colours::white);
    if (filled)
        g.fillPath(p);
    else
        g.strokePath(p, juce::PathStrokeType(1.0f));
}

}  // namespace

// ---- ordering ----------------------------------------------------------------------------

int ProjectItemComparator::compareElements(juce::TreeViewItem *a, juce::TreeViewItem *b) const
{
    auto *x = dynamic_cast<ProjectItem *>(a);
    auto *y = dynamic_cast<ProjectItem *>(b);
    // A row that is not an item, or has no name, compares as empty text and so comes first in
    // ascending order. For "alpha" and "Beta" c is negative; descending turns its sign and puts
    // "Beta" first.
    const juce::String nx = x && x->name() ? x->name()->name : "", ny = y && y->name() ? y->name()->name : "";
    const int c = nx.compareIgnoreCase(ny);
    return descending ? -c : c;
}

// ---- header rows ---------------------------------------------------------------------------

ProjectCategoryHeaderItem::ProjectCategoryHeaderItem(ProjectViewComponent &owner, object *model,
                                                     void *category, bool root)
    : owner_(owner), model_(model), category_(category), root_(root)
{
    setLinesDrawnForSubItems(false);
}

object *ProjectCategoryHeaderItem::model() const
{
    // The root is made with a null model and asks the owner each time. The other headers keep the
    // model they were built from until the next rebuild.
    return root_ ? owner_.model() : model_;
}

void ProjectCategoryHeaderItem::fillBackground(juce::Graphics &g, juce::Rectangle<int> area) const
{
    g.setColour(named("inspector_header_background", juce::Colours::lightgrey));
    g.fillRect(area);
    g.setColour(named("inspector_headerline", juce::Colours::grey));
    g.fillRect(area.getX(), area.getY(), area.getWidth(), 1);
}

void ProjectCategoryHeaderItem::paintItem(juce::Graphics &g, int width, int height)
{
    if (width == 0 || height == 0) return;
    fillBackground(g, {0, 0, width, height});
    char *text = nullptr;
    ask(model(), "getcategoryheadername", category_, &text);
    if (!text) return;
    g.setColour(named("ruvwindow_posttext"));
    g.setFont(system_font(15.f, true, false));
    // The text starts at 29 to clear the open and close triangle, which reaches as far as x = 18.
    g.drawText(juce::String::fromUTF8(text), 29, 0, width - 29, height - 1, juce::Justification::centredLeft,
               true);
}

void ProjectCategoryHeaderItem::paintOpenCloseButton(juce::Graphics &g, const juce::Rectangle<float> &area,
                                                     juce::Colour, bool)
{
    fillBackground(g, area.toNearestInt());
    const float h = area.getHeight() / 2;
    // The x positions are fixed and only y follows the height: at a height of 20, h is 10 and the
    // open triangle runs from y = 6 down to 14.
    if (isOpen())
        fill_triangle(g, {{9, h - 4}, {13.5f, h + 4}, {18, h - 4}}, true);
    else
        fill_triangle(g, {{10, h - 4.5f}, {17, h}, {10, h + 4.5f}}, true);
}

void ProjectCategoryHeaderItem::itemClicked(const juce::MouseEvent &e)
{
    if (popup_click(e)) {
        long count = 0;
        symbol **names = nullptr;
        ask(model(), "getheadercontextualmenu", category_, &count, &names);
        const long chosen = popup(owner_, count, names, e);
        // The array belongs to this method once the model has filled it, and may go only after the
        // menu has closed, because the popup reads the names from it.
        if (names) sysmem_freeptr(names);
        if (chosen != -1) ask(model(), "headercontextualmenuresult", category_, ptr(chosen));
        return;
    }
    // A click in the left 24 pixels opens or closes the row, and the model still hears of it as a
    // click.
    if (e.x <= 24) setOpen(!isOpen());
    ask(model(), "headeritemclicked", category_);
}

void ProjectCategoryHeaderItem::itemSelectionChanged(bool selected)
{
    if (selected) ask(model(), "headeritemselected", category_);
}

juce::var ProjectCategoryHeaderItem::getDragSourceDescription()
{
    // A header is dragged in the name of its category's first item. With no such item, as for the
    // root or an empty category, the void answer means that no drag starts.
    symbol *name = itemNameFromIndex(0), *dragname = nullptr, *role = nullptr;
    if (!name || !ask(model(), "getdragdescription", category_, name, &dragname, &role)) return {};
    projectview_setdrag(owner_.box(), dragname, role);
    jdrag *d = jdrag_new();
    jdrag_addsource(d, owner_.box(), nullptr);
    return juce::String(jdrag_tostring(d));
}

symbol *ProjectCategoryHeaderItem::itemNameFromIndex(int index) const
{
    if (root_ || index < 0) return nullptr;
    // The index counts in the model's flat listing, fetched afresh, and not in the rows on show.
    // The root, a negative index and one past the end give null, so a drop after the last item
    // names nothing to go before.
    const std::vector<symbol *> names = names_of(model(), category_, true);
    return index < static_cast<int>(names.size()) ? names[static_cast<size_t>(index)] : nullptr;
}

bool ProjectCategoryHeaderItem::isInterestedInFileDrag(const juce::StringArray &files)
{
    // The root takes file drags without asking the model, and filesDropped() then sends a null
    // category and a null position.
    if (root_) return true;
    std::vector<atom> atoms = file_atoms(files);
    return ask(model(), "candropfiles", category_, itemNameFromIndex(0), ptr(static_cast<long>(atoms.size())),
               atoms.data()) != 0;
}

void ProjectCategoryHeaderItem::filesDropped(const juce::StringArray &files, int insertIndex)
{
    std::vector<atom> atoms = file_atoms(files);
    symbol *before = root_ ? nullptr : itemNameFromIndex(insertIndex);
    ProjectViewComponent &owner = owner_;
    if (ask(model(), "dropfiles", root_ ? nullptr : category_, before, ptr(static_cast<long>(atoms.size())),
            atoms.data()))
        owner.regenerateTree();  // this row goes with the rebuild: nothing of it is read afterwards
}

bool ProjectCategoryHeaderItem::isInterestedInDragSource(
    const juce::DragAndDropTarget::SourceDetails &details)
{
    if (root_) return false;
    jdrag *d = jdrag_fromstring(details.description.toString().toRawUTF8());
    // Text that does not parse as a drag is refused. The category's first item stands for the drop
    // position here, as the real index is known only on the drop.
    return d && ask(model(), "item_acceptsdrag", category_, itemNameFromIndex(0), d) != 0;
}

void ProjectCategoryHeaderItem::itemDropped(const juce::DragAndDropTarget::SourceDetails &details,
                                            int insertIndex)
{
    if (root_) return;
    jdrag *d = jdrag_fromstring(details.description.toString().toRawUTF8());
    if (!d) return;
    // The owner is fetched before the message goes out, because the rebuild deletes this row and
    // its members with it.
    ProjectViewComponent &owner = owner_;
    if (ask(model(), "item_dragdrop", category_, itemNameFromIndex(insertIndex), d)) owner.regenerateTree();
}

// ---- item rows -----------------------------------------------------------------------------

ProjectItem::ProjectItem(ProjectViewComponent &owner, object *model, void *category, symbol *name)
    : owner_(owner), model_(model), category_(category), name_(name)
{
}

int ProjectItem::getItemHeight() const
{
    // Rounds to the nearest whole pixel, halves upwards: 20.4 gives 20 and 20.5 gives 21.
    return static_cast<int>(std::floor(projectview_rowheight() + 0.5));
}

void ProjectItem::fillBackground(juce::Graphics &g, juce::Rectangle<int> area, bool selected, bool odd) const
{
    if (selected) {
        juce::Colour c = named("inspector_selectedrow", juce::Colours::lightblue);
        // Without keyboard focus the selection colour is half transparent, so the plain background
        // is laid down first. Otherwise the shade would depend on whatever had been painted there
        // before.
        if (!owner_.tree().hasKeyboardFocus(true)) c = c.withMultipliedAlpha(0.5f);
        g.setColour(named("inspector_background", juce::Colours::white));
        g.fillRect(area);
        g.setColour(c);
    } else {
        g.setColour(odd ? named("refbar_stripe2", juce::Colour(0xfff2f2f2))
                        : named("inspector_background", juce::Colours::white));
    }
    g.fillRect(area);
}

void ProjectItem::paintItem(juce::Graphics &g, int width, int height)
{
    char *text = nullptr, *kind = nullptr;
    long flags = 0;
    // The model fills in all three values. Without a text nothing is painted, not even the
    // background; without a kind the icon for "file" is used.
    ask(model_, "getitemincategory", category_, name_, &text, &kind, &flags);
    if (!text) return;
    const bool flat = owner_.flat();
    fillBackground(g, {0, 0, width, height}, isSelected(), getRowNumberInTree() % 2 == 1);
    if (flags & 0x20) {
        g.setColour(juce::Colours::darkred);
        g.drawRect(0, 0, width, height, 2);
    }
    auto *icon = static_cast<t_jsurface *>(filekind_nametoicon(S(kind ? kind : "file")));
    if (!icon) icon = static_cast<t_jsurface *>(filekind_nametoicon(S("file")));
    // Bit 0x2 decides the indent along with the view mode. In the tree view a row without it has
    // its icon at 36 and its text at 58; with it, or in the flat view, they are at 26 and 48.
    if (icon) g.drawImageAt(icon->image, flat || (flags & 0x2) ? 26 : 36, 4);
    juce::Colour ink = named("ruvwindow_posttext");
    if (flags & 0x8) ink = named("ruvwindow_errortext", juce::Colours::red);
    // Tested after the error colour, so with both bits set (0x18) the warning colour wins. The
    // fading below is applied last and works on whichever colour was chosen.
    if (flags & 0x10) ink = named("ruvwindow_warningtext", juce::Colours::orange);
    int x = 48;
    if (!(flags & 0x2)) {
        ink = ink.withMultipliedAlpha(0.7f);
        if (!flat) x = 58;
    }
    g.setColour(ink);
    // Bit 0x1 makes the text bold, while 0x4 turns italics off: flags of 0 give plain italics and
    // 0x5 gives upright bold.
    g.setFont(system_font(13.f, flags & 0x1, !(flags & 0x4)));
    // At most 2047 bytes of the text are read and drawn, however long it is.
    const std::string shown(text, strnlen(text, 2047));
    g.drawText(juce::String::fromUTF8(shown.c_str()), x, 0, width - x, height,
               juce::Justification::centredLeft, true);
}

void ProjectItem::paintOpenCloseButton(juce::Graphics &g, const juce::Rectangle<float> &area, juce::Colour,
                                       bool)
{
    if (owner_.flat() || getNumSubItems() == 0) return;
    // The button's area is filled again with the same selection and stripe as paintItem() uses, so
    // that it blends into the row.
    fillBackground(g, area.toNearestInt(), isSelected(), getRowNumberInTree() % 2 == 1);
    const float h = area.getHeight() / 2;
    if (isOpen())
        fill_triangle(g, {{10.5f, h - 2}, {13.5f, h + 2}, {16.5f, h - 2}}, false);
    else
        fill_triangle(g, {{11, h - 2.5f}, {16, h}, {11, h + 2.5f}}, false);
}

void ProjectItem::itemClicked(const juce::MouseEvent &e)
{
    // A selected row's shade depends on the tree's keyboard focus, which a click can change, so
    // more than the clicked row may need painting.
    owner_.tree().repaint();
    if (popup_click(e)) {
        long count = 0;
        symbol **names = nullptr;
        ask(model_, "getcontextualmenu", category_, name_, &count, &names);
        const long chosen = popup(owner_, count, names, e);
        if (names) sysmem_freeptr(names);
        if (chosen != -1) ask(model_, "contextualmenuresult", category_, name_, ptr(chosen));
        return;
    }
    if (e.x <= 24) setOpen(!isOpen());
    ask(model_, "categoryitemclicked", category_, name_);
}

void ProjectItem::itemDoubleClicked(const juce::MouseEvent &)
{
    ask(model_, "categoryitemdoubleclicked", category_, name_);
}

void ProjectItem::itemSelectionChanged(bool selected)
{
    if (selected)
        ask(model_, "categoryitemselected", category_, name_);
    else
        ask(model_, "categoryitemselected", nullptr, nullptr);
}

juce::String ProjectItem::getTooltip()
{
    char *text = nullptr;
    ask(model_, "getitempathname", category_, name_, &text);
    return text ? juce::String::fromUTF8(text) : juce::String();
}

juce::var ProjectItem::getDragSourceDescription()
{
    symbol *dragname = nullptr, *role = nullptr;
    // An empty string, like a void value, tells the tree view that the row cannot be dragged.
    if (!ask(model_, "getdragdescription", category_, name_, &dragname, &role)) return juce::String();
    projectview_setdrag(owner_.box(), dragname, role);
    jdrag *d = jdrag_new();
    jdrag_addsource(d, owner_.box(), nullptr);
    return juce::String(jdrag_tostring(d));
}

void ProjectItem::cacheSelection()
{
    ask(model_, "regenerate_cacheselection", category_, name_);
}

void ProjectItem::deleteSelf()
{
    // Deselecting notifies the model before the deletion is asked for. What the last message needs
    // is copied first, so that it does not depend on this row outliving that notification.
    void *category = category_;
    symbol *name = name_;
    object *model = model_;
    setSelected(false, false, juce::sendNotification);
    ask(model, "deleteitem", category, name);
}

// ---- the tree view -------------------------------------------------------------------------

ProjectViewTreeView::ProjectViewTreeView(ProjectViewComponent &owner) : owner_(owner)
{
    setIndentSize(0);
    setDefaultOpenness(true);
    setRootItemVisible(false);
    setMultiSelectEnabled(false);
    setColour(juce::TreeView::dragAndDropIndicatorColourId, juce::Colours::steelblue);
    setColour(juce::TreeView::backgroundColourId, juce::Colours::transparentBlack);
    setColour(juce::TreeView::oddItemsColourId, juce::Colours::transparentBlack);
    setColour(juce::TreeView::evenItemsColourId, juce::Colours::transparentBlack);
    // Clicks below the last row land on the tree's content, not on the tree itself.
    getViewport()->addMouseListener(this, true);
}

void ProjectViewTreeView::mouseDown(const juce::MouseEvent &e)
{
    if (!popup_click(e)) return;
    // The event may come from the viewport or its content, whose coordinates move with scrolling,
    // so it is converted to the tree's own before the row lookup. Clicks on a row are left to that
    // row, which has its own menu.
    const juce::MouseEvent here = e.getEventRelativeTo(this);
    if (getItemAt(here.y)) return;
    t_jmenu *menu = jmenu_lookup(S("addprojectitem"));
    if (!menu || !owner_.view()) return;
    const juce::Point<int> at = e.getScreenPosition();
    object_method(owner_.view(), S("popupmenu"), menu, ptr(at.x), ptr(at.y));
}

// ---- the component -------------------------------------------------------------------------

ProjectViewComponent::ProjectViewComponent(object *box, object *view, object *) : box_(box), view_(view)
{
    root_ = std::make_unique<ProjectCategoryHeaderItem>(*this, nullptr, nullptr, true);
    tree_ = std::make_unique<ProjectViewTreeView>(*this);
    tree_->setRootItem(root_.get());
    addAndMakeVisible(*tree_);
}

ProjectViewComponent::~ProjectViewComponent()
{
    // A tree view does not own its root item. Letting go of it first means that neither can reach
    // the other while the members are destroyed, whatever their order.
    tree_->setRootItem(nullptr);
}

void ProjectViewComponent::paint(juce::Graphics &g)
{
    // The plus sign marks an empty tree. It is painted behind the tree view and shows through
    // because the tree's background colours are transparent.
    if (root_->getNumSubItems() > 0 || getHeight() < 21) return;
    g.setColour(named("toolbar_enabled_off"));
    g.setFont(system_font(96.f, true, false));
    g.drawText("+", getLocalBounds().withTrimmedLeft(4), juce::Justification::centred, false);
}

bool ProjectViewComponent::keyPressed(const juce::KeyPress &key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::backspaceKey || code == juce::KeyPress::deleteKey)
        if (auto *item = dynamic_cast<ProjectItem *>(tree_->getSelectedItem(0))) item->deleteSelf();
    return false;
}

void ProjectViewComponent::resized()
{
    tree_->setBounds(getLocalBounds());
}

void ProjectViewComponent::showTreeView()
{
    tree_->setVisible(true);
    regenerateTree();
}

object *ProjectViewComponent::model() const
{
    // Asked of the box each time and not kept, so the next rebuild picks up a model that has
    // changed.
    return projectview_model(box_);
}

void ProjectViewComponent::regenerateTree()
{
    const std::string filter = normalised(projectview_filtertext(box_)->name);
    bool hadSelection = false;
    // The row must report itself before clearSubItems() deletes it. A selected header is not
    // remembered, since the cast fails for it.
    if (auto *item = dynamic_cast<ProjectItem *>(tree_->getSelectedItem(0))) {
        item->cacheSelection();
        hadSelection = true;
    }
    root_->clearSubItems();
    object *m = model();
    flat_ = m && attr_long(m, "viewmode") != 0;
    // With no model this is 0, so the old rows are cleared, the loop does not run and m is not
    // used as null inside it.
    const long categories = ask(m, "getnumcategories");
    for (long i = 0; i < categories; ++i) {
        const long sortmode = attr_long(m, "sortmode");
        // Taken straight from object_method() because ask() answers a long, which is narrower than
        // a pointer on platforms with a 32-bit long.
        void *category = object_method(m, S("getcategoryreference"), ptr(i));
        const std::vector<symbol *> names = names_of(m, category, flat_);
        if (names.empty()) continue;
        auto header = std::make_unique<ProjectCategoryHeaderItem>(*this, m, category, false);
        // Mode 0 keeps the model's order and leaves this comparator unused, mode 1 sorts ascending
        // and other values sort descending.
        ProjectItemComparator order{sortmode != 1};
        for (symbol *name : names) {
            // Held by a unique_ptr until a header takes it, so a row that the filter rejects is
            // freed together with its dependency rows.
            auto item = std::make_unique<ProjectItem>(*this, m, category, name);
            bool keptDependency = false;
            if (!flat_) {
                long count = 0;
                atom *atoms = nullptr;
                if (ask(m, "getimplicititemsforcategoryitem", category, name, &count, &atoms) == 0 && atoms) {
                    // A run gathers neighbouring dependencies of one category. Each run is
                    // filtered and sorted by itself while the runs keep the model's order: z and b
                    // of one category followed by a of another come out as b, z, a.
                    std::vector<projectview_dependency *> run;
                    ProjectItemComparator ascending{false};
                    auto flush = [&] {
                        std::vector<std::unique_ptr<ProjectItem>> rows;
                        for (projectview_dependency *d : run)
                            if (matches(d->name, filter))
                                rows.push_back(std::make_unique<ProjectItem>(*this, m, d->category, d->name));
                        std::stable_sort(rows.begin(), rows.end(), [&](const auto &a, const auto &b) {
                            return ascending.compareElements(a.get(), b.get()) < 0;
                        });
                        for (auto &r : rows) {
                            // addSubItem() takes ownership, hence the release. One row that passes
                            // the filter is enough to mark the dependency as kept.
                            item->addSubItem(r.release());
                            keptDependency = true;
                        }
                        run.clear();
                    };
                    for (long k = 0; k < count; ++k) {
                        auto *d = atom_gettype(atoms + k) == atomtype_obj
                                      ? static_cast<projectview_dependency *>(atom_getobj(atoms + k))
                                      : nullptr;
                        if (!d) continue;
                        if (!run.empty() && run.back()->category != d->category) flush();
                        run.push_back(d);
                    }
                    // The loop flushes only when the category changes, so the last run is still
                    // waiting here.
                    flush();
                    // The records are freed after the last flush, as run points into them until
                    // then. The rows have copied the category and the name and do not need the
                    // records.
                    for (long k = 0; k < count; ++k)
                        if (atom_gettype(atoms + k) == atomtype_obj && atom_getobj(atoms + k))
                            sysmem_freeptr(atom_getobj(atoms + k));
                }
                if (atoms) sysmem_freeptr(atoms);
            }
            // An item that fails the filter stays if one of its dependencies passed: with the
            // filter "util", an item "main" remains with its row "util.js" beneath it. In the flat
            // view no dependencies are read, so the name alone decides.
            if (!filter.empty() && !matches(name, filter) && !(!flat_ && keptDependency)) continue;
            if (sortmode == 0)
                header->addSubItem(item.release());
            else
                header->addSubItemSorted(order, item.release());
        }
        // A header whose items were all filtered out is dropped, and its unique_ptr frees it.
        if (header->getNumSubItems() == 0) continue;
        root_->addSubItem(header.release());
    }
    // This has to wait until the new rows are in place, because restoreSelection() searches the
    // tree as it stands.
    if (hadSelection) ask(m, "regenerate_restoreselection");
    root_->treeHasChanged();
    // The component itself is repainted too, since its plus sign depends on whether any rows are
    // left.
    repaint();
}

void ProjectViewComponent::getSelection(void **category, symbol **name) const
{
    auto *item = dynamic_cast<ProjectItem *>(tree_->getSelectedItem(0));
    // With no item selected, or with a header selected, the out values are left untouched, so the
    // caller must set them beforehand.
    if (!item) return;
    if (category) *category = item->category();
    if (name) *name = item->name();
}

void ProjectViewComponent::restoreSelection(void *category, symbol *name)
{
    // Looks through the direct items of the matching headers and not through the dependency rows
    // below them. Category and name are compared as pointers. The first match is selected with a
    // notification, so the model is told as it is for a click; without a match the selection stays
    // as it was.
    for (int i = 0; i < root_->getNumSubItems(); ++i) {
        auto *header = dynamic_cast<ProjectCategoryHeaderItem *>(root_->getSubItem(i));
        if (!header || header->category() != category) continue;
        for (int k = 0; k < header->getNumSubItems(); ++k)
            if (auto *item = dynamic_cast<ProjectItem *>(header->getSubItem(k));
                item && item->name() == name) {
                item->setSelected(true, true, juce::sendNotification);
                return;
            }
    }
}

void ProjectViewComponent::deselectSelection()
{
    if (juce::TreeViewItem *item = tree_->getSelectedItem(0))
        item->setSelected(false, false, juce::sendNotification);
}

namespace {

ProjectViewComponent *as_component(void *c)
{
    // A component of another class gives null, and the faces that use this then do nothing.
    return dynamic_cast<ProjectViewComponent *>(static_cast<juce::Component *>(c));
}

[[maybe_unused]] const bool g_faces_installed = [] {
    UiBoxFaces &faces = ui_box_faces();
    faces.projectview_new = [](object *box) -> void * {
        // The tree is filled before the pointer is handed out, so the box must be able to answer
        // for its view, model and filter text by now. Nothing here deletes the component.
        auto *c = new ProjectViewComponent(box, projectview_view(box), projectview_model(box));
        c->showTreeView();
        return c;
    };
    faces.projectview_regenerate = [](void *c) {
        if (ProjectViewComponent *p = as_component(c)) p->regenerateTree();
    };
    faces.projectview_relayout = [](void *c) {
        // Lays the existing rows out again, which picks up a new row height without asking the
        // model for its lists or losing the selection.
        if (ProjectViewComponent *p = as_component(c)) p->root().treeHasChanged();
    };
    faces.projectview_getselection = [](void *c, void **category, symbol **name) {
        if (ProjectViewComponent *p = as_component(c)) p->getSelection(category, name);
    };
    faces.projectview_restoreselection = [](void *c, void *category, symbol *name) {
        if (ProjectViewComponent *p = as_component(c)) p->restoreSelection(category, name);
    };
    faces.projectview_deselect = [](void *c) {
        if (ProjectViewComponent *p = as_component(c)) p->deselectSelection();
    };
    return true;
}();

}  // namespace
