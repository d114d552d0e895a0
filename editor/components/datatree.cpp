// Data trees on the toolkit's tree view. The kernel objects are thin: the tree
// records its owner, root and callbacks; each item is made with its component, and
// the components own the items (a destroyed item component frees its item, so
// destroying the tree component frees every item of the tree).
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/editor_firstuse.h"
#include "kernel/objects/class_internal.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jdatatree.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// Both stay null until jdatatree_makeclasses() runs. It sets the item class last, so
// ensure_classes() can take that one as proof that both are there.
ruvclass *g_treeclass = nullptr;
ruvclass *g_itemclass = nullptr;

template <typename F>
method M(F fn)
{
    // The cast goes through a plain function pointer type because the callbacks have differing
    // signatures. The caller must use each one's real signature.
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

bool live(void *x)
{
    // Objects and components can go in either order, so a stored object pointer is checked here
    // before it is used.
    return x && !object_isnogood(static_cast<object *>(x));
}

}  // namespace

class DataTreeComponent;

// One item: its object, name and data; it draws the lines to its sub-items.
class DataTreeItemComponent : public juce::TreeViewItem {
public:
    // The name is kept apart from the item, so getUniqueName() still works after forget() has
    // cleared the item pointer.
    DataTreeItemComponent(t_jdatatreeitem *item) : item_(item), name_(item->name)
    {
        setDrawsInLeftMargin(false);
        setLinesDrawnForSubItems(true);
    }

    ~DataTreeItemComponent() override
    {
        // The sub-items go first (their objects free before this one's).
        clearSubItems();
        if (live(item_)) {
            // The link is cut before the item is told to free itself. Freeing it runs
            // jdatatreeitem_free(), which then finds no component and returns; otherwise it would
            // delete this component a second time in the middle of its destructor.
            item_->component = nullptr;
            object_method(item_, gensym("free_cb"));
        }
    }

    t_jdatatreeitem *item() const { return item_; }
    // The item is going by itself: the component no longer frees it.
    void forget() { item_ = nullptr; }

    bool mightContainSubItems() override;
    void paintItem(juce::Graphics &g, int width, int height) override;
    void itemOpennessChanged(bool isNowOpen) override;
    void itemClicked(const juce::MouseEvent &e) override;
    void itemDoubleClicked(const juce::MouseEvent &e) override;
    void itemSelectionChanged(bool isNowSelected) override;
    juce::String getUniqueName() const override { return juce::String::fromUTF8(name_ ? name_->name : ""); }

private:
    DataTreeComponent *tree() const;

    t_jdatatreeitem *item_;
    symbol *name_;
};

// The tree view of one patcher view, with copies of the tree's callbacks.
class DataTreeComponent : public juce::TreeView {
public:
    // The callbacks are copied once, so they have to be set on the tree before
    // jdatatree_patchervis() makes the view. Later changes to the tree object do not reach this
    // view.
    explicit DataTreeComponent(t_jdatatree *tree)
        : tree_(tree),
          openclose(tree->openclose),
          click(tree->click),
          doubleclick(tree->doubleclick),
          select(tree->select),
          gettext(tree->gettext),
          gettextstyle(tree->gettextstyle),
          gettextcolor(tree->gettextcolor),
          subitems(tree->subitems)
    {
        // Items start closed, so a program can add sub-items when openclose reports that one was
        // opened.
        setDefaultOpenness(false);
    }

    ~DataTreeComponent() override
    {
        // The tree may by now point to another view, so only a link to this one is cleared.
        if (live(tree_) && tree_->component == this) tree_->component = nullptr;
        // The toolkit's view does not own its root. It is taken out first and then deleted, and
        // the deletion runs down through the sub-items, each component freeing its item.
        auto *root = getRootItem();
        setRootItem(nullptr);
        delete root;
    }

    // The tree object while it lives (callbacks are given it), else null.
    t_jdatatree *tree() const { return live(tree_) ? tree_ : nullptr; }

    t_jdatatree *tree_;
    jdatatree_openclose_fn openclose;
    jdatatree_click_fn click;
    jdatatree_click_fn doubleclick;
    jdatatree_select_fn select;
    jdatatree_gettext_fn gettext;
    jdatatree_gettextstyle_fn gettextstyle;
    jdatatree_gettextcolor_fn gettextcolor;
    jdatatree_subitems_fn subitems;
};

DataTreeComponent *DataTreeItemComponent::tree() const
{
    // An item that is in no view has no owner, so the result can be null and callers test it.
    return dynamic_cast<DataTreeComponent *>(getOwnerView());
}

bool DataTreeItemComponent::mightContainSubItems()
{
    DataTreeComponent *view = tree();
    // A callback has the last word, even over sub-items already present. By answering 1 for an
    // item still without any, it gives the item an open button, and the sub-items can be added
    // once it is opened. If the tree or item is gone, the answer is no.
    if (view && view->subitems) {
        unsigned char has = 0;
        if (t_jdatatree *t = view->tree(); t && live(item_)) view->subitems(t, item_, &has);
        return has != 0;
    }
    return getNumSubItems() > 0;
}

void DataTreeItemComponent::paintItem(juce::Graphics &g, int width, int)
{
    DataTreeComponent *view = tree();
    if (!view) return;
    t_jdatatree *t = view->tree();
    // If the tree or the item is gone, nothing is asked, and the row is drawn with the defaults:
    // black, plain, left-aligned and showing the item's name.
    const bool asking = t && live(item_);
    jrgba colour = {0, 0, 0, 1};
    DATATREEITEM_STYLE style = DATATREEITEM_STYLE_PLAIN;
    DATATREEITEM_ALIGN align = DATATREEITEM_ALIGN_LEFT;
    char *text = nullptr;
    long length = 0;
    if (asking && view->gettextcolor) view->gettextcolor(t, item_, &colour);
    if (asking && view->gettextstyle) view->gettextstyle(t, item_, &style, &align);
    if (asking && view->gettext) view->gettext(t, item_, &text, &length);

    int fontstyle = juce::Font::plain;
    // The styles are bits and may be combined, so each is tested on its own.
    if (style & DATATREEITEM_STYLE_BOLD) fontstyle |= juce::Font::bold;
    if (style & DATATREEITEM_STYLE_ITALIC) fontstyle |= juce::Font::italic;
    if (style & DATATREEITEM_STYLE_UNDERLINED) fontstyle |= juce::Font::underlined;
    symbol *family = preferences_getsystemfontname();
    g.setFont(juce::Font(juce::String::fromUTF8(family && *family->name ? family->name : "Arial"), 14.0f,
                         fontstyle));

    // The height of 20 is the toolkit's default for an item, which this class does not override.
    const juce::Rectangle<int> row(0, 0, width, 20);
    // Rows count from 0, so the second, fourth and so on are tinted. The selection colour is half
    // transparent and goes over the tint.
    if (getRowNumberInTree() % 2 == 1) {
        g.setColour(juce::Colours::honeydew.withAlpha(0.5f));
        g.fillRect(row);
    }
    if (isSelected()) {
        g.setColour(juce::Colours::powderblue.withAlpha(0.5f));
        g.fillRect(row);
    }
    // A positive length limits the bytes read. With 0 the text is read up to its terminator, so a
    // callback that leaves the length alone must supply a terminated string. No text at all shows
    // the name.
    const juce::String shown =
        text ? juce::String::fromUTF8(text, length > 0 ? (int)length : -1) : getUniqueName();
    juce::Justification justification = juce::Justification::centredLeft;
    if (align & DATATREEITEM_ALIGN_RIGHT) justification = juce::Justification::centredRight;
    // Centre is tested last and wins if right is set as well.
    if (align & DATATREEITEM_ALIGN_CENTER) justification = juce::Justification::centred;
    g.setColour(juce::Colour::fromFloatRGBA((float)colour.red, (float)colour.green, (float)colour.blue,
                                            (float)colour.alpha));
    g.drawText(shown, row, justification, true);
    // The text callback hands over memory from the sysmem allocator, to be released here. The
    // string drawn above is a copy.
    if (text) sysmem_freeptr(text);
}

void DataTreeItemComponent::itemOpennessChanged(bool isNowOpen)
{
    // The event handlers share this pattern: a callback runs only if it was set and both the tree
    // and the item are still alive.
    if (DataTreeComponent *view = tree(); view && view->openclose && view->tree() && live(item_))
        view->openclose(view->tree(), item_, isNowOpen ? 1 : 0);
}

void DataTreeItemComponent::itemClicked(const juce::MouseEvent &e)
{
    if (DataTreeComponent *view = tree(); view && view->click && view->tree() && live(item_))
        view->click(view->tree(), item_, e.x, e.y);
}

void DataTreeItemComponent::itemDoubleClicked(const juce::MouseEvent &e)
{
    if (DataTreeComponent *view = tree(); view && view->doubleclick && view->tree() && live(item_))
        view->doubleclick(view->tree(), item_, e.x, e.y);
}

void DataTreeItemComponent::itemSelectionChanged(bool isNowSelected)
{
    if (DataTreeComponent *view = tree(); view && view->select && view->tree() && live(item_))
        view->select(view->tree(), item_, isNowSelected ? 1 : 0);
}

namespace {

// Any notice from the root item (its "free" among them) ends the tree's hold on it.
ruv_err jdatatree_notify(t_jdatatree *x, symbol *, symbol *, void *sender, void *)
{
    // The tree attaches to its root in jdatatree_setrootitem() so that this notice arrives.
    // Dropping the pointer here keeps the tree from using a root that has been freed.
    if (sender && sender == x->root) {
        object_detach_byptr(x, x->root);
        x->root = nullptr;
    }
    return RUV_ERR_NONE;
}

void jdatatree_free(t_jdatatree *x)
{
    // Detaching first keeps the root from sending notices to a tree that no longer exists.
    if (x->root && live(x->root)) object_detach_byptr(x, x->root);
    x->root = nullptr;
    // The view can outlive the tree. With its pointer cleared it goes on drawing names but makes
    // no more callbacks.
    if (x->component) static_cast<DataTreeComponent *>(x->component)->tree_ = nullptr;
    x->component = nullptr;
}

void jdatatreeitem_free_cb(t_jdatatreeitem *x)
{
    post("freeing jdatatreeitem (callback from Component)");
    object_free(x);
}

// An item freed some other way takes its component out of the tree view with it.
void jdatatreeitem_free(t_jdatatreeitem *x)
{
    auto *c = static_cast<DataTreeItemComponent *>(x->component);
    // Both links are cut before the component is deleted. Its destructor then sees no item and
    // does not send free_cb to an object that is already being freed.
    x->component = nullptr;
    if (!c) return;
    c->forget();
    if (juce::TreeViewItem *parent = c->getParentItem()) {
        for (int i = 0; i < parent->getNumSubItems(); ++i)
            if (parent->getSubItem(i) == c) {
                // Removing with true deletes the component and, through it, the sub-items and
                // their objects. The return matters, since the delete at the end would otherwise
                // hit the same component again.
                parent->removeSubItem(i, true);
                return;
            }
    } else if (auto *view = c->getOwnerView(); view && view->getRootItem() == c) {
        // The view does not delete its root, so the root is only taken out here and falls through
        // to the delete below, as does an item that was never placed in a tree.
        view->setRootItem(nullptr);
    }
    delete c;
}

}  // namespace

void jdatatree_makeclasses(void)
{
    DeferredMaker making(jdatatree_makeclasses);
    // Once the tree class exists, further calls return without registering anything again.
    if (!making.first() || g_treeclass) return;
    ruvclass *t = class_new("jdatatree", nullptr, M(jdatatree_free), sizeof(t_jdatatree), nullptr, 0);
    class_addmethod(t, M(jdatatree_notify), "notify", atomtype_cant, 0);
    class_register(gensym("nobox"), t);
    g_treeclass = t;
    ruvclass *i =
        class_new("jdatatreeitem", nullptr, M(jdatatreeitem_free), sizeof(t_jdatatreeitem), nullptr, 0);
    class_addmethod(i, M(jdatatreeitem_free_cb), "free_cb", atomtype_cant, 0);
    class_register(gensym("nobox"), i);
    g_itemclass = i;
}

namespace {

void ensure_classes()
{
    if (!g_itemclass) jdatatree_makeclasses();
}

DataTreeItemComponent *component_of(t_jdatatreeitem *item)
{
    return live(item) ? static_cast<DataTreeItemComponent *>(item->component) : nullptr;
}

}  // namespace

t_jdatatree *jdatatree_new(void)
{
    ensure_classes();
    auto *x = static_cast<t_jdatatree *>(object_alloc(g_treeclass));
    if (!x) return nullptr;
    // The caller fills in the owner and the callbacks afterwards. There is no component until
    // jdatatree_patchervis() makes one.
    x->owner = nullptr;
    x->root = nullptr;
    x->component = nullptr;
    x->openclose = nullptr;
    x->click = x->doubleclick = nullptr;
    x->select = nullptr;
    x->gettext = nullptr;
    x->gettextstyle = nullptr;
    x->gettextcolor = nullptr;
    x->subitems = nullptr;
    return x;
}

t_jdatatreeitem *jdatatreeitem_new(symbol *name, void *data)
{
    ensure_classes();
    auto *x = static_cast<t_jdatatreeitem *>(object_alloc(g_itemclass));
    if (!x) return nullptr;
    // A missing name becomes the empty symbol. It must be set before the component is made,
    // because the component's constructor reads it.
    x->name = name ? name : gensym("");
    x->data = data;
    x->component = new DataTreeItemComponent(x);
    return x;
}

void jdatatreeitem_addsubitem(t_jdatatreeitem *parent, t_jdatatreeitem *subitem)
{
    DataTreeItemComponent *p = component_of(parent), *s = component_of(subitem);
    // Ignored are dead or null items, an item added to itself, and one that already has a parent.
    // The last rule matters because the parent's component takes ownership, and two owners would
    // delete the same component twice.
    if (p && s && p != s && !s->getParentItem()) p->addSubItem(s);
}

t_jdatatreeitem *jdatatreeitem_getparent(t_jdatatreeitem *item)
{
    DataTreeItemComponent *c = component_of(item);
    // The root, and an item not yet added anywhere, have no parent and give null.
    auto *parent = c ? dynamic_cast<DataTreeItemComponent *>(c->getParentItem()) : nullptr;
    return parent ? parent->item() : nullptr;
}

void jdatatree_setrootitem(t_jdatatree *tree, t_jdatatreeitem *item)
{
    // Without a component there is nothing to hold the root, so jdatatree_patchervis() has to
    // succeed before this call has an effect.
    if (!live(tree) || !tree->component) return;
    auto *view = static_cast<DataTreeComponent *>(tree->component);
    // The tree stops listening to the old root but does not free it; neither does the view when it
    // is given another one.
    if (tree->root && tree->root != item) {
        if (live(tree->root)) object_detach_byptr(tree, tree->root);
        tree->root = nullptr;
    }
    if (DataTreeItemComponent *c = component_of(item)) {
        view->setRootItem(c);
        tree->root = item;
        object_attach_byptr_register(tree, item, gensym("nobox"));
    } else {
        view->setRootItem(nullptr);
        tree->root = nullptr;
    }
}

void jdatatree_patchervis(t_jdatatree *tree, object *patcherview)
{
    // The owner must be set beforehand, since the patcher view is asked to place the component for
    // that object.
    if (!live(tree) || !patcherview || !tree->owner) return;
    auto *component = new DataTreeComponent(tree);
    component->setVisible(true);
    // If the view refuses the component, it is deleted here. The tree does not point to it yet, so
    // its destructor leaves any earlier view's link untouched.
    if (!object_method(patcherview, gensym("setcontainedcomponent"), tree->owner, component)) {
        delete component;
        return;
    }
    tree->component = component;
}

void jdatatree_setrootvisible(t_jdatatree *tree, long visible)
{
    // Before the tree has a component the request is dropped, not remembered for later.
    if (live(tree) && tree->component)
        static_cast<DataTreeComponent *>(tree->component)->setRootItemVisible(visible != 0);
}
