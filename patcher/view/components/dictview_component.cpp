// The dictionary view's tree: building it from a dictionary (with a stack of its own,
// so dictionaries nested to any depth build), painting its rows in the box's colours
// and opening and closing its branches.
#include "patcher/view/components/dictview_component.h"

#include <utility>
#include <vector>

#include "graphics/jgraphics/jfont_internal.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "objects/ui/uiface_boxes.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/color.h"
#include "ruv/dictionary.h"
#include "ruv/jfont.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// Builds rows from a dictionary and draws them. regenerate takes the root off the tree view,
// empties it with dictview_clear_subitems, lets TreeBuilder add items from a work stack and puts
// the root back. Rows keep the box pointer and ask it for colours at each paint, so a new colour
// needs a repaint and no rebuild. The tree's own indent is zero: painting and clicking both work
// out positions from an item's depth, and their numbers have to agree. A static initialiser at the
// end enters the functions that make and rebuild the component in the table of box faces.
juce::Colour box_colour(object *box, const char *name)
{
    // Opaque black is the answer for a box that is null or no longer good.
    jrgba c{0, 0, 0, 1};
    if (box && !object_isnogood(box)) object_attr_getjrgba(box, gensym(name), &c);
    return juce_color_from_jrgba(&c);
}

juce::Font row_font(bool bold)
{
    // The jfont serves only to get a toolkit font and is destroyed before the return, so each call
    // makes a new one; painting a leaf makes two.
    t_jfont *f = jfont_create(preferences_getsystemfontname()->name, JGRAPHICS_FONT_SLANT_NORMAL,
                              bold ? JGRAPHICS_FONT_WEIGHT_BOLD : JGRAPHICS_FONT_WEIGHT_NORMAL, 13);
    juce::Font font = jfont_juce_font(f);
    jfont_destroy(f);
    return font;
}

// Counts the parents above the item: the root is 0, and since the root is hidden, the outermost
// visible rows are 1.
int depth_of(const juce::TreeViewItem &item)
{
    int d = 0;
    for (const juce::TreeViewItem *p = item.getParentItem(); p; p = p->getParentItem()) ++d;
    return d;
}

void fill_row(const juce::TreeViewItem &item, object *box, juce::Graphics &g, int width, int height)
{
    const bool odd = item.getRowNumberInTree() % 2 != 0;
    g.setColour(box_colour(box, odd ? "bgcolor" : "stripecolor"));
    g.fillRect(0, 0, width, height);
}

juce::String atom_text(const atom &a)
{
    long size = 0;
    char *text = nullptr;
    atom copy = a;
    if (atom_gettext(1, &copy, &size, &text, ATOM_GETTEXT_SYM_NO_QUOTE) != RUV_ERR_NONE || !text) return {};
    // No more than 511 bytes are taken, so a very long symbol does not end up whole in a row.
    juce::String s = juce::String::fromUTF8(text, static_cast<int>(strnlen(text, 511)));
    // Size and pointer went in as zero and null, so the text was allocated by the call and has to
    // be freed here, after the copy into the juce::String.
    sysmem_freeptr(text);
    return s;
}

// ---- building ---------------------------------------------------------------------------

symbol *string_symbol(object *o)
{
    const char *text = string_getptr(reinterpret_cast<string *>(o));
    char buf[256];
    // Text beyond 255 bytes is cut, and a null pointer gives the empty symbol.
    std::snprintf(buf, sizeof buf, "%s", text ? text : "");
    return gensym(buf);
}

bool is_class(object *o, const char *name)
{
    // gensym returns one pointer per name, so comparing pointers compares names. A null object
    // belongs to no class.
    return o && object_classname(o) == gensym(name);
}

// Work left to do: the entries of a dictionary, or the elements of an array holding
// objects, under an item. Kept on a stack instead of the call stack; every item is
// made in its parent's order at once, only what goes below it waits.
struct Pending {
    juce::TreeViewItem *under;
    // One of these two is set and the other null; run() tests d first and otherwise takes array.
    dictionary *d;
    atomarray *array;
};

// Besides the answer, it leaves the array's count and atoms in ac and av. The atoms remain the
// array's own and are not freed here.
bool holds_objects(atomarray *arr, long &ac, atom *&av)
{
    ac = 0;
    av = nullptr;
    atomarray_getatoms(arr, &ac, &av);
    for (long i = 0; i < ac; ++i)
        if (atom_gettype(av + i) == atomtype_obj) return true;
    return false;
}

class TreeBuilder {
public:
    explicit TreeBuilder(object *box) : box_(box) {}

    // Example: keys a (dictionary), b (number) and c (dictionary) give the rows a, b, c at once,
    // with a and c in later. c is pushed before a, so a is popped next and everything below a is
    // built before c is filled.
    void run(juce::TreeViewItem *root, dictionary *d)
    {
        work_.push_back({root, d, nullptr});
        while (!work_.empty()) {
            Pending p = work_.back();
            work_.pop_back();
            std::vector<Pending> later;
            if (p.d)
                entries(p.under, p.d, later);
            else
                elements(p.under, p.array, later);
            // Last first, so the first is done first, as a walk in depth would.
            for (auto it = later.rbegin(); it != later.rend(); ++it) work_.push_back(*it);
        }
    }

private:
    juce::TreeViewItem *branch(juce::TreeViewItem *under, const juce::String &name, long count)
    {
        auto *b = new BranchItem(name, count, box_);
        // The parent item owns the new one from here on. The bare pointer stays good as pending
        // work because nothing deletes items while the tree is built.
        under->addSubItem(b);
        return b;
    }

    void leaf(juce::TreeViewItem *under, const juce::String &name, const atom &value)
    {
        under->addSubItem(new LeafItem(name, value, box_));
    }

    void symbol_leaf(juce::TreeViewItem *under, const juce::String &name, symbol *s)
    {
        atom a;
        atom_setsym(&a, s);
        leaf(under, name, a);
    }

    // An array without objects is one row; one with objects a branch of its elements.
    void array(juce::TreeViewItem *under, atomarray *arr, const juce::String &name,
               std::vector<Pending> &later)
    {
        long ac = 0;
        atom *av = nullptr;
        if (!holds_objects(arr, ac, av)) {
            // The array travels as an object atom and LeafItem duplicates it, so the row does not
            // depend on the dictionary keeping the array.
            atom a;
            atom_setobj(&a, arr);
            leaf(under, name, a);
            return;
        }
        // An array "list" of a number and a dictionary becomes the branch "list (2)"; its elements
        // wait their turn.
        later.push_back({branch(under, name, ac), nullptr, arr});
    }

    void entries(juce::TreeViewItem *under, dictionary *d, std::vector<Pending> &later)
    {
        long n = 0;
        symbol **keys = nullptr;
        if (dictionary_getkeys_ordered(d, &n, &keys) != RUV_ERR_NONE) return;
        for (long i = 0; i < n; ++i) {
            atom a;
            // One unreadable entry is left out without stopping the rest.
            if (dictionary_getatom(d, keys[i], &a) != RUV_ERR_NONE) continue;
            const juce::String key = juce::String::fromUTF8(keys[i]->name);
            switch (atom_gettype(&a)) {
                case atomtype_long:
                case atomtype_float:
                case atomtype_sym:
                    leaf(under, key, a);
                    break;
                case atomtype_obj: {
                    // A null object gets no row here, while elements() shows it as "<empty>". An
                    // object of another class brings a warning and no row, while elements() shows
                    // its class name.
                    object *o = static_cast<object *>(atom_getobj(&a));
                    if (is_class(o, "dictionary"))
                        later.push_back({branch(under, key, 0), reinterpret_cast<dictionary *>(o), nullptr});
                    else if (is_class(o, "atomarray"))
                        array(under, reinterpret_cast<atomarray *>(o), key, later);
                    else if (is_class(o, "string"))
                        symbol_leaf(under, key, string_symbol(o));
                    else if (o)
                        object_warn(box_, "unknown dictionary element type %s", object_classname(o)->name);
                    break;
                }
                default:
                    break;
            }
        }
        if (keys) dictionary_freekeys(d, n, keys);
    }

    void elements(juce::TreeViewItem *b, atomarray *arr, std::vector<Pending> &later)
    {
        long ac = 0;
        atom *av = nullptr;
        atomarray_getatoms(arr, &ac, &av);
        for (long i = 0; i < ac; ++i) {
            // Positions count from 1 and follow the array, not the rows: when an element gets no
            // row, its number is left out and the next one keeps its own.
            const juce::String position(i + 1);
            const atom &e = av[i];
            const long type = atom_gettype(&e);
            if (type == atomtype_long || type == atomtype_float || type == atomtype_sym) {
                leaf(b, position, e);
                continue;
            }
            if (type != atomtype_obj) continue;
            object *o = static_cast<object *>(atom_getobj(&e));
            if (!o) {
                symbol_leaf(b, position, gensym("<empty>"));
            } else if (is_class(o, "dictionary")) {
                later.push_back({branch(b, position, 0), reinterpret_cast<dictionary *>(o), nullptr});
            } else if (is_class(o, "atomarray")) {
                array(b, reinterpret_cast<atomarray *>(o), position, later);
            } else if (is_class(o, "string")) {
                symbol_leaf(b, position, string_symbol(o));
            } else {
                char text[256];
                std::snprintf(text, sizeof text, "<%s>", object_classname(o)->name);
                symbol_leaf(b, position, gensym(text));
            }
        }
    }

    object *box_;
    std::vector<Pending> work_;
};

}  // namespace

// ---- items ------------------------------------------------------------------------------

LeafItem::LeafItem(const juce::String &key, const atom &value, object *box)
    : key_(key), value_(value), box_(box)
{
    // Rows paint from x = 0, left margin included, so the stripes run across the full width.
    setDrawsInLeftMargin(true);
    // value_ still holds the caller's pointer at this point; it is replaced by a duplicate that
    // this item owns and its destructor frees. The cast takes an object atom to hold an atomarray,
    // which TreeBuilder keeps to by turning strings into symbols first.
    if (atom_gettype(&value) == atomtype_obj && atom_getobj(&value))
        atom_setobj(&value_, atomarray_duplicate(static_cast<atomarray *>(atom_getobj(&value))));
}

LeafItem::~LeafItem()
{
    if (atom_gettype(&value_) == atomtype_obj && atom_getobj(&value_))
        object_free(static_cast<object *>(atom_getobj(&value_)));
}

juce::String LeafItem::label() const
{
    char text[512];
    // Key and ": " together are limited to 511 bytes.
    std::snprintf(text, sizeof text, "%s: ", key_.toRawUTF8());
    return juce::String::fromUTF8(text);
}

juce::String LeafItem::valueText() const
{
    if (atom_gettype(&value_) != atomtype_obj) return atom_text(value_);
    long ac = 0;
    atom *av = nullptr;
    // The count stays 0 for a null object, which gives an empty text. An array of 1, 2 and foo
    // reads "1 2 foo".
    if (atom_getobj(&value_)) atomarray_getatoms(static_cast<atomarray *>(atom_getobj(&value_)), &ac, &av);
    juce::StringArray parts;
    for (long i = 0; i < ac; ++i) parts.add(atom_text(av[i]));
    return parts.joinIntoString(" ");
}

void LeafItem::paintItem(juce::Graphics &g, int width, int height)
{
    fill_row(*this, box_, g, width, height);
    const int d = depth_of(*this);
    // Depth 1 starts at 5, depth 2 at 29, depth 3 at 53. A leaf thus begins one pixel left of its
    // parent branch's name, which is at 30 for depth 1.
    const int x = d == 0 ? 5 : 24 * d - 19;
    const juce::Font plain = row_font(false), bold = row_font(true);
    const juce::String lab = label();
    g.setColour(box_colour(box_, "textcolor"));
    g.setFont(plain);
    g.drawText(lab, x, 0, std::max(0, width - x), height, juce::Justification::centredLeft, true);
    // The value starts where the label ends, so the label has to be measured in the plain font it
    // was drawn with, not the bold one.
    const int vx = x + plain.getStringWidth(lab);
    g.setFont(bold);
    g.drawText(valueText(), vx, 0, std::max(0, width - vx), height, juce::Justification::centredLeft, true);
}

// A count of 0 leaves the key bare, as for dictionaries; 3 makes "list" into "list (3)". The name
// with its count is also the item's unique name.
BranchItem::BranchItem(const juce::String &key, long count, object *box)
    : name_(count ? key + " (" + juce::String(count) + ")" : key), box_(box)
{
    setDrawsInLeftMargin(true);
    setLinesDrawnForSubItems(false);
}

void BranchItem::paintItem(juce::Graphics &g, int width, int height)
{
    fill_row(*this, box_, g, width, height);
    const int d = depth_of(*this);
    // The 25 pixels more than a leaf of the same depth leave room for the triangle.
    const int x = d == 0 ? 30 : 24 * d + 6;
    g.setColour(box_colour(box_, "textcolor"));
    g.setFont(row_font(false));
    g.drawText(name_, x, 0, std::max(0, width - x), height, juce::Justification::centredLeft, true);
}

void BranchItem::paintOpenCloseButton(juce::Graphics &g, const juce::Rectangle<float> &area, juce::Colour,
                                      bool)
{
    // Has to pick the colour by the same odd and even rule as fill_row, or the button would stand
    // out as a patch in its row.
    g.setColour(box_colour(box_, getRowNumberInTree() % 2 != 0 ? "bgcolor" : "stripecolor"));
    g.fillRect(area);
    const int d = depth_of(*this);
    // The triangle's x comes from the depth, not from area. At depth 2, b is 24 and the open
    // triangle runs from 33 to 42, left of the name at 54.
    const float b = d == 0 ? 0.0f : 24.0f * static_cast<float>(d - 1);
    const float c = area.getHeight() * 0.5f;
    juce::Path t;
    if (isOpen())
        t.addTriangle(9 + b, c - 4, 13.5f + b, c + 4, 18 + b, c - 4);
    else
        t.addTriangle(10 + b, c - 4.5f, 17 + b, c, 10 + b, c + 4.5f);
    g.setColour(box_colour(box_, "textcolor"));
    g.fillPath(t);
}

void BranchItem::itemClicked(const juce::MouseEvent &e)
{
    const int d = depth_of(*this);
    const float b = d == 0 ? 0.0f : 24.0f * static_cast<float>(d - 1);
    const float x = e.position.x;
    // The clickable strip lies around the triangle: at depth 2 it is between 24 and 44. Clicks
    // elsewhere in the row do nothing. If the triangle's offsets change, this range has to follow.
    if (x > b && x < b + 20) setOpen(!isOpen());
}

// ---- the component ----------------------------------------------------------------------

void dictview_clear_subitems(juce::TreeViewItem &item)
{
    // Take the deepest items off first, so no deletion reaches further down.
    std::vector<juce::TreeViewItem *> order;
    std::vector<juce::TreeViewItem *> stack;
    for (int i = 0; i < item.getNumSubItems(); ++i) stack.push_back(item.getSubItem(i));
    while (!stack.empty()) {
        juce::TreeViewItem *t = stack.back();
        stack.pop_back();
        order.push_back(t);
        for (int i = 0; i < t->getNumSubItems(); ++i) stack.push_back(t->getSubItem(i));
    }
    // A parent enters order before its children, so walking it backwards meets children first.
    // With A holding B and C, and D beside A, order is D, A, C, B and the walk is B, C, A, D.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        juce::TreeViewItem *t = *it;
        juce::TreeViewItem *parent = t->getParentItem();
        if (parent && parent != &item) {
            // Passing false detaches the item without deleting it, so the delete below is the only
            // one. Counting down keeps the remaining indexes right after a removal.
            for (int i = parent->getNumSubItems() - 1; i >= 0; --i)
                if (parent->getSubItem(i) == t) parent->removeSubItem(i, false);
            delete t;
        }
    }
    // The direct children were passed over above and are deleted here, by now without children of
    // their own.
    item.clearSubItems();
}

DictionaryViewComponent::DictionaryViewComponent(object *box)
    : box_(box),
      tree_(std::make_unique<juce::TreeView>(juce::String())),
      root_(std::make_unique<BranchItem>("root", 0, box))
{
    addAndMakeVisible(*tree_);
    tree_->setIndentSize(0);
    tree_->setDefaultOpenness(true);
    // The view only borrows the root, which root_ owns; hence the detaching in the destructor.
    tree_->setRootItem(root_.get());
    tree_->setRootItemVisible(false);
    tree_->setMultiSelectEnabled(false);
    tree_->setBounds(getLocalBounds());
    // The hidden root has no button to open it by, and closed it would hide all rows.
    root_->setOpen(true);
}

DictionaryViewComponent::~DictionaryViewComponent()
{
    tree_->setRootItem(nullptr);
    // Emptied first, so that deleting the root does not recurse through a deep tree.
    dictview_clear_subitems(*root_);
    tree_.reset();
    root_.reset();
}

void DictionaryViewComponent::regenerate(dictionary *d)
{
    // Off the tree while it is rebuilt, so it does not lay out every addition.
    tree_->setRootItem(nullptr);
    // Every old row is deleted here, even when d is null; pointers to items from before this call
    // are no good afterwards.
    dictview_clear_subitems(*root_);
    if (d) TreeBuilder(box_).run(root_.get(), d);
    tree_->setRootItem(root_.get());
    root_->setOpen(true);
    root_->treeHasChanged();
    tree_->getViewport()->setViewPosition(0, 0);
}

void DictionaryViewComponent::paint(juce::Graphics &g)
{
    // Fills what the rows leave uncovered, such as the space below the last one.
    g.fillAll(box_colour(box_, "bgcolor"));
}

void DictionaryViewComponent::resized()
{
    tree_->setBounds(getLocalBounds());
}

namespace {

// The value itself is of no use: initialising it runs the lambda, which fills the table at program
// start.
[[maybe_unused]] const bool g_faces_installed = [] {
    UiBoxFaces &faces = ui_box_faces();
    faces.dictview_new = [](object *box) -> void * {
        auto *c = new DictionaryViewComponent(box);
        c->setVisible(true);
        return c;
    };
    faces.dictview_rebuild = [](void *c, dictionary *d) {
        if (auto *v = dynamic_cast<DictionaryViewComponent *>(static_cast<juce::Component *>(c)))
            v->regenerate(d);
    };
    return true;
}();

}  // namespace
