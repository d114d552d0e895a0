// The playlist tree's rows and component, and the makers of the drag list's two
// views, installed for the drag list as the library loads.
#include "browser/views/playlist.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "browser/views/listphotogrid.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "graphics/jgraphics/jmouse_internal.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/jdrag.h"
#include "ruv/jgraphics.h"
#include "ruv/jmenu_enumerate.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcherview.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// Rows turn JUCE callbacks into messages to one owner object, which holds the items, paints them
// and decides on clicks, drags and drops. The component owns the root row and the TreeView, asks
// the owner for a count and builds one row per index. Rows hold a bare pointer back to the
// component for the row height and to have the tree rebuilt after a drop. Such a rebuild deletes
// the rows, the one handling the drop included. The root stands for the list as a whole and has
// index -1, which the drop and paint code tests for.
symbol *S(const char *s)
{
    return gensym(s);
}

// Widens an integer to pointer size, the form in which indexes, counts and flags go through
// object_method; as_long takes an answer back the same way.
void *as_arg(long n)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(n));
}

long as_long(void *answer)
{
    return static_cast<long>(reinterpret_cast<intptr_t>(answer));
}

using PaintItemFn = void (*)(object *owner, object *view, long index, long position, double width,
                             double height);
using DropFilesFn = long (*)(object *owner, long position, long onitem, long count, atom *files);

// One symbol per file path.
std::vector<atom> file_atoms(const juce::StringArray &files)
{
    std::vector<atom> atoms(static_cast<size_t>(files.size()));
    for (int i = 0; i < files.size(); ++i)
        atom_setsym(&atoms[static_cast<size_t>(i)], S(files[i].toRawUTF8()));
    return atoms;
}

}  // namespace

// ---- rows -------------------------------------------------------------------------------------

PlaylistItem::PlaylistItem(PlaylistComponent *component, object *owner, object *view, int index)
    : component_(component), owner_(owner), view_(view), index_(index)
{
}

int PlaylistItem::getItemHeight() const
{
    // Rounds to the nearest pixel with halves going up, so 22.5 gives 23. The line spacing in
    // PlaylistComponent::paint uses the same rounding and has to change along with this one, or
    // the lines drift from the rows.
    return static_cast<int>(std::lround(component_->getRowHeight()));
}

long PlaylistItem::tell(const char *message, const juce::MouseEvent &e, bool inContent)
{
    // The owner gets addresses of the point, the width and the modifiers, two of them locals, so
    // they hold only for the length of the call.
    pt point{e.position.x, e.position.y};
    if (inContent) {
        // Content coordinates count from the top of the whole list, so the row's own origin is
        // taken off. With rows 30 high, a press at y 70 falls on the row with index 2, which
        // starts at 60, and is told as y 10.
        const juce::Rectangle<int> row = getItemPosition(false);
        point.x -= row.getX();
        point.y -= row.getY();
    }
    long modifiers = ruv_modifiers_from_juce_modifier_keys(e.mods, 0);
    return as_long(object_method(owner_, S(message), as_arg(index_), &point, &paintedWidth_, &modifiers));
}

void PlaylistItem::paintItem(juce::Graphics &g, int width, int height)
{
    // The root has no item of its own to paint.
    if (index_ < 0) return;
    t_jgraphics *context = jgraphics_create_internal(g, juce::AffineTransform(), width, height);
    if (!context) return;
    patcherview_set_jgraphics(view_, context);
    // Called through its exact function type because width and height are doubles, which cannot be
    // passed as the pointer-sized arguments used elsewhere here. An owner with no such method
    // leaves the row blank.
    if (auto paint = reinterpret_cast<PaintItemFn>(my_object_getmethod(owner_, S("paintitem")))) {
        jgraphics_save(context);
        // Clips the owner to its row. The new path on either side of the call keeps the clip
        // rectangle out of the owner's drawing and the owner's last path out of what follows.
        jgraphics_rectangle(context, 0, 0, width, height);
        jgraphics_clip(context, 0, 0, width, height);
        jgraphics_new_path(context);
        paint(owner_, view_, index_, getIndexInParent(), width, height);
        jgraphics_new_path(context);
        jgraphics_restore(context);
    }
    // The view must let go of the context before it is destroyed on the next line, since it would
    // otherwise keep a pointer to freed drawing state.
    patcherview_set_jgraphics(view_, nullptr);
    jgraphics_destroy(context);
    // Later gesture messages carry this width, so it is 0 until the row has been painted once.
    paintedWidth_ = width;
}

void PlaylistItem::itemClicked(const juce::MouseEvent &e)
{
    // A plain click goes to the owner as a gesture; a popup click or one with Ctrl held asks for
    // the menu instead and sends no itemclicked.
    if (!e.mods.isPopupMenu() && !e.mods.isCtrlDown()) {
        tell("itemclicked", e);
        return;
    }
    // Preset to empty, so an owner that fills in nothing gets no menu.
    long count = 0;
    symbol **entries = nullptr;
    object_method(owner_, S("getcontextualmenu"), as_arg(index_), &count, &entries);
    if (count <= 0 || !entries || !view_) return;
    // Where the pointer is: the menu opens under it.
    const juce::Point<int> screen = e.getScreenPosition();
    const long chosen = jmenu_proxy_popup(count, entries, view_, screen.x, screen.y);
    // An answer of -1 means that no entry was picked, and the owner hears nothing.
    if (chosen != -1) object_method(owner_, S("contextualmenuresult"), as_arg(index_), as_arg(chosen));
}

void PlaylistItem::itemDrag(const juce::MouseEvent &e)
{
    tell("itemdragged", e);
}

void PlaylistItem::itemMouseDown(const juce::MouseEvent &e)
{
    tell("itemmousedown", e, true);
}

void PlaylistItem::itemMouseUp(const juce::MouseEvent &e)
{
    tell("itemmouseup", e, true);
}

void PlaylistItem::itemMouseEnter(const juce::MouseEvent &e)
{
    tell("itemmouseenter", e);
}

void PlaylistItem::itemMouseMove(const juce::MouseEvent &e)
{
    tell("itemmousemove", e);
}

void PlaylistItem::itemMouseExit(const juce::MouseEvent &e)
{
    tell("itemmouseexit", e);
}

bool PlaylistItem::wantsMouseClick(const juce::MouseEvent &e)
{
    return tell("wantsmouseclick", e, true) != 0;
}

bool PlaylistItem::wantsMouseDrag(const juce::MouseEvent &e)
{
    return tell("wantsmousedrag", e) != 0;
}

void PlaylistItem::itemDoubleClicked(const juce::MouseEvent &e)
{
    tell("itemdoubleclicked", e);
}

void PlaylistItem::itemSelectionChanged(bool isNowSelected)
{
    object_method(owner_, S("itemselected"), as_arg(isNowSelected ? index_ : 0));
}

juce::String PlaylistItem::getTooltip()
{
    const char *text = nullptr;
    object_method(owner_, S("getitemhint"), as_arg(index_), &text);
    return text ? juce::String::fromUTF8(text) : juce::String();
}

juce::var PlaylistItem::getDragSourceDescription()
{
    jdrag *drag = jdrag_new();
    symbol *name = nullptr, *role = nullptr;
    // An empty value tells the TreeView to start no drag, which is how the owner refuses one.
    if (!drag || !object_method(owner_, S("getdragdescription"), as_arg(index_), &name, &role)) return {};
    // The owner itself is the drag's source, so role and name are set on it before it is added.
    // The drag then travels as text, which jdrag_fromstring turns back into an object on the
    // receiving side.
    object_attr_setsym(owner_, S("dragrole"), role ? role : S(""));
    object_method(owner_, S("setname"), name ? name : S(""));
    jdrag_addsource(drag, owner_, nullptr);
    return juce::String(jdrag_tostring(drag));
}

int PlaylistItem::dropPosition(int insertIndex) const
{
    // With insert index 3, a drop on the root gives 3, while a drop on the row with index 5 gives
    // 5 whatever the insert index is.
    return index_ < 0 ? insertIndex : index_;
}

bool PlaylistItem::isInterestedInFileDrag(const juce::StringArray &files)
{
    std::vector<atom> atoms = file_atoms(files);
    return object_method(owner_, S("candropfiles"), as_arg(index_), as_arg(static_cast<long>(atoms.size())),
                         atoms.data()) != nullptr;
}

void PlaylistItem::filesDropped(const juce::StringArray &files, int insertIndex)
{
    auto drop = reinterpret_cast<DropFilesFn>(my_object_getmethod(owner_, S("dropfiles")));
    if (!drop) return;
    std::vector<atom> atoms = file_atoms(files);
    PlaylistComponent *component = component_;
    // A rebuild deletes this row: nothing of it is touched after.
    if (drop(owner_, dropPosition(insertIndex), index_ < 0 ? 0 : 1, static_cast<long>(atoms.size()),
             atoms.data()))
        component->regenerateTree();
}

bool PlaylistItem::isInterestedInDragSource(const juce::DragAndDropTarget::SourceDetails &details)
{
    jdrag *drag = jdrag_fromstring(details.description.toString().toRawUTF8());
    return drag && object_method(owner_, S("item_acceptsdrag"), as_arg(0), as_arg(0), drag) != nullptr;
}

void PlaylistItem::itemDropped(const juce::DragAndDropTarget::SourceDetails &details, int insertIndex)
{
    jdrag *drag = jdrag_fromstring(details.description.toString().toRawUTF8());
    if (!drag) return;
    // Copied out of the row first, because regenerateTree deletes the row while this method is
    // still running.
    PlaylistComponent *component = component_;
    if (object_method(owner_, S("item_dragdrop"), as_arg(index_ < 0 ? 0 : 1),
                      as_arg(dropPosition(insertIndex)), drag))
        component->regenerateTree();
}

// Index -1 makes dropPosition pass the insert index through and makes drops report that they are
// not on an item.
PlaylistRootItem::PlaylistRootItem(PlaylistComponent *component, object *owner, object *view)
    : PlaylistItem(component, owner, view, -1)
{
}

// ---- the component ----------------------------------------------------------------------------

PlaylistComponent::PlaylistComponent(object *view, object *, object *owner) : view_(view), owner_(owner)
{
    // The order matters: showTreeView hands the root to the tree, and regenerateTree returns at
    // once while there is no tree.
    root_ = std::make_unique<PlaylistRootItem>(this, owner, view);
    showTreeView();
    root_->setOpen(true);
    regenerateTree();
}

PlaylistComponent::~PlaylistComponent()
{
    // The tree goes first. It refers to the root item without owning it, so the root has to
    // outlive it.
    tree_.reset();
    root_.reset();
}

void PlaylistComponent::showTreeView()
{
    // A second call only shows the existing tree again; the rows stay as they are.
    if (tree_) {
        tree_->setVisible(true);
        return;
    }
    tree_ = std::make_unique<juce::TreeView>(juce::String());
    addAndMakeVisible(*tree_);
    tree_->setIndentSize(0);
    tree_->setDefaultOpenness(true);
    tree_->setRootItem(root_.get());
    tree_->setRootItemVisible(false);
    tree_->setMultiSelectEnabled(false);
    tree_->setColour(juce::TreeView::dragAndDropIndicatorColourId, juce::Colours::orangered);
    // The component beneath paints the background and the row lines; the owner paints
    // the rows.
    for (int id : {juce::TreeView::backgroundColourId, juce::TreeView::oddItemsColourId,
                   juce::TreeView::evenItemsColourId, juce::TreeView::selectedItemBackgroundColourId})
        tree_->setColour(id, juce::Colours::transparentBlack);
    // Gives the new tree its bounds now, as the component may already have its size and get no
    // further resize.
    resized();
}

void PlaylistComponent::regenerateTree()
{
    if (!tree_) return;
    // Deletes the old rows, so no pointer to a row may be used after this call. The new ones
    // belong to the root once added, and with 3 items they get indexes 0, 1 and 2, equal to their
    // places in the tree.
    root_->clearSubItems();
    const long count = as_long(object_method(owner_, S("getnumitems")));
    for (long i = 0; i < count; ++i)
        root_->addSubItem(new PlaylistItem(this, owner_, view_, static_cast<int>(i)));
    root_->treeHasChanged();
}

void PlaylistComponent::resized()
{
    if (tree_) tree_->setBounds(getLocalBounds());
}

void PlaylistComponent::paint(juce::Graphics &g)
{
    // The colours are asked for at each paint, into the same background_ that setBackgroundColour
    // writes.
    object_attr_getcolor(owner_, S("bgcolor"), &background_);
    object_attr_getcolor(owner_, S("elementcolor"), &element_);
    g.fillAll(juce_color_from_jrgba(&background_));
    const juce::Rectangle<int> clip = g.getClipBounds();
    const int bottom = clip.getY() + clip.getHeight();
    // At the rows' own height, so that each line lies on the top edge of its row.
    const int step = static_cast<int>(std::lround(rowHeight_));
    // A row height below half a pixel rounds to a step of 0, with which the loop below would never
    // end.
    if (bottom <= 0 || step <= 0) return;
    g.setColour(juce_color_from_jrgba(&element_));
    // Starts from 0 and not from the clip's top, so a partial repaint puts the lines in the same
    // places. With step 30 and bottom 100 they lie at 0, 30, 60 and 90.
    for (int y = 0; y < bottom; y += step) g.fillRect(0, y, getWidth(), 1);
}

namespace {

DragListTree *make_tree(object *view, object *draglist, object *owner)
{
    return new PlaylistComponent(view, draglist, owner);
}

DragListGrid *make_grid(object *draglist, object *owner, object *view)
{
    return new PhotoGridComponent(draglist, owner, view);
}

// The comma expression stores both makers as a side effect of initialising this constant, whose
// own value is not read.
[[maybe_unused]] const bool g_views_installed =
    (draglist_views().makeTree = make_tree, draglist_views().makeGrid = make_grid, true);

}  // namespace
