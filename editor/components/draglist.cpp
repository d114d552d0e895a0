// The "draglist" class: for each patcher view of its owner box it makes the list (and,
// with a grid, the picture grid stacked with it) and hands it to the view; it passes
// the owner's refreshes, row height, background colour and choice of view on to
// every view's components until the view frees them.
#include "editor/components/draglistviews.h"

#include <algorithm>
#include <vector>

#include "editor/components/doubleholder.h"
#include "kernel/objects/class_internal.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/draglist.h"
#include "ruv/jbox.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

template <typename T>
method M(T fn)
{
    return reinterpret_cast<method>(fn);
}

// What one view shows; the view owns the components.
struct DragListShown {
    object *view;
    DragListTree *tree;
    DragListGrid *grid;  // null without a grid
    juce::TreeViewItem *root;
};

struct t_draglist {
    object ob;
    object *owner;
    char withgrid;
    double rowsize;
    jrgba bgcolor;
    std::vector<DragListShown> *shown;
};

ruvclass *g_class = nullptr;

void forget_view(t_draglist *x, object *view)
{
    auto &v = *x->shown;
    v.erase(std::remove_if(v.begin(), v.end(), [view](const DragListShown &s) { return s.view == view; }),
            v.end());
}

void draglist_newpatcherview(t_draglist *x, object *view)
{
    const DragListViews &makers = draglist_views();
    if (!view || !makers.makeTree || (x->withgrid && !makers.makeGrid)) return;
    // The view replaces a component it already holds for the owner.
    forget_view(x, view);
    DragListTree *tree = makers.makeTree(view, &x->ob, x->owner);
    if (!tree) return;
    tree->setRowHeight(x->rowsize);
    tree->setVisible(true);
    DragListGrid *grid = nullptr;
    juce::Component *outer = tree;
    if (x->withgrid) {
        grid = makers.makeGrid(&x->ob, x->owner, view);
        if (grid) {
            grid->setVisible(false);
            outer = new DoubleHolderComponent(tree, grid);
        }
    }
    juce::TreeViewItem *root = tree->getRoot();
    if (!zgetfn(view, gensym("setcontainedcomponent")) ||
        !object_method(view, gensym("setcontainedcomponent"), x->owner, outer)) {
        // No box component took it: nothing else would free it.
        delete outer;
        return;
    }
    x->shown->push_back({view, tree, grid, root});
}

// The view deletes the components it was handed right after this.
void draglist_freepatcherview(t_draglist *x, object *view)
{
    forget_view(x, view);
}

void draglist_size(t_draglist *x, double size)
{
    if (size == x->rowsize) return;
    x->rowsize = size;
    for (const DragListShown &s : *x->shown) {
        if (s.root) s.root->treeHasChanged();
        s.tree->setRowHeight(size);
    }
    jbox_redraw(reinterpret_cast<jbox *>(x->owner));
}

void draglist_refresh(t_draglist *x)
{
    for (const DragListShown &s : *x->shown) {
        s.tree->regenerateTree();
        if (s.grid) s.grid->regenerateContent();
    }
    jbox_redraw(reinterpret_cast<jbox *>(x->owner));
}

void draglist_bgcolor_set(t_draglist *x, const jrgba *colour)
{
    if (!colour) return;
    x->bgcolor = *colour;
    for (const DragListShown &s : *x->shown) s.tree->setBackgroundColour(*colour);
}

void draglist_showview(t_draglist *x, long grid)
{
    if (!x->withgrid) return;
    for (const DragListShown &s : *x->shown) {
        if (!s.grid) continue;
        s.tree->setVisible(grid == 0);
        s.grid->setVisible(grid != 0);
    }
}

void draglist_free(t_draglist *x)
{
    delete x->shown;
    x->shown = nullptr;
}

}  // namespace

void draglist_initclass(void)
{
    DeferredMaker making(draglist_initclass);
    if (!making.first() || g_class) return;
    ruvclass *c = class_new("draglist", M(draglist_new), M(draglist_free), sizeof(t_draglist), nullptr,
                            atomtype_cant, 0);
    if (!c) return;
    const std::pair<const char *, method> untyped[] = {
        {"newpatcherview", M(draglist_newpatcherview)},
        {"freepatcherview", M(draglist_freepatcherview)},
        {"bgcolor", M(draglist_bgcolor_set)},
    };
    for (const auto &[name, fn] : untyped) class_addmethod(c, fn, name, atomtype_cant, 0);
    class_addmethod(c, M(draglist_size), "size", atomtype_float, 0);
    class_addmethod(c, M(draglist_refresh), "refresh", 0);
    class_addmethod(c, M(draglist_showview), "showview", atomtype_long, 0);
    if (class_register(gensym("nobox"), c) != 0) {
        class_free(c);
        return;
    }
    g_class = c;
}

object *draglist_new(object *owner, long withgrid)
{
    draglist_initclass();
    if (!g_class || !owner) return nullptr;
    auto *x = static_cast<t_draglist *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->owner = owner;
    x->withgrid = withgrid != 0 ? 1 : 0;
    x->rowsize = 30;
    x->bgcolor = {0, 0, 0, 0};
    x->shown = new std::vector<DragListShown>;
    return &x->ob;
}

DragListViews &draglist_views()
{
    static DragListViews views;
    return views;
}

jrgba draglist_bgcolor(object *draglist)
{
    if (!draglist || !g_class || object_class(draglist) != g_class) return {0, 0, 0, 0};
    return reinterpret_cast<t_draglist *>(draglist)->bgcolor;
}
