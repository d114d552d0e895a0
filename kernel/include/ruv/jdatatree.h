// Data trees: an object shows a tree of items in its box and hears of the user's
// actions through plain callbacks. A tree (class "jdatatree") shows its root item
// (class "jdatatreeitem") in one component per patcher view; the components own the
// items: an item goes when its component goes, and its clients hear "free". Freeing
// a tree only detaches it from its root item. Main thread only.
#pragma once

#include "ruv/core.h"
#include "ruv/jgraphics_types.h"

RUV_BEGIN_C

typedef enum {
    DATATREEITEM_STYLE_PLAIN = 0,
    DATATREEITEM_STYLE_BOLD = 1,
    DATATREEITEM_STYLE_ITALIC = 2,
    DATATREEITEM_STYLE_UNDERLINED = 4
} DATATREEITEM_STYLE;

typedef enum {
    DATATREEITEM_ALIGN_LEFT = 1,
    DATATREEITEM_ALIGN_RIGHT = 2,
    DATATREEITEM_ALIGN_CENTER = 4
} DATATREEITEM_ALIGN;

typedef struct _jdatatree t_jdatatree;
typedef struct _jdatatreeitem t_jdatatreeitem;

// The callbacks; each is optional. The first argument is the tree, the second the item.
typedef void (*jdatatree_openclose_fn)(t_jdatatree *, t_jdatatreeitem *, unsigned char isopen);
typedef void (*jdatatree_click_fn)(t_jdatatree *, t_jdatatreeitem *, int x, int y);
typedef void (*jdatatree_select_fn)(t_jdatatree *, t_jdatatreeitem *, unsigned char isselected);
// May give the text shown in place of the item's name: a block the tree frees with
// sysmem_freeptr after painting.
typedef void (*jdatatree_gettext_fn)(t_jdatatree *, t_jdatatreeitem *, char **text, long *length);
// Style bits (default plain) and alignment (default left).
typedef void (*jdatatree_gettextstyle_fn)(t_jdatatree *, t_jdatatreeitem *, DATATREEITEM_STYLE *style,
                                          DATATREEITEM_ALIGN *align);
// The text colour (default opaque black).
typedef void (*jdatatree_gettextcolor_fn)(t_jdatatree *, t_jdatatreeitem *, jrgba *colour);
// Whether the item can be opened (default no).
typedef void (*jdatatree_subitems_fn)(t_jdatatree *, t_jdatatreeitem *, unsigned char *hassubitems);

struct _jdatatree {
    object ob;
    object *owner;          // set by the tree's user
    t_jdatatreeitem *root;  // attached to while it is the root
    void *component;        // the DataTreeComponent showing the tree, or null
    jdatatree_openclose_fn openclose;
    jdatatree_click_fn click;
    jdatatree_click_fn doubleclick;
    jdatatree_select_fn select;
    jdatatree_gettext_fn gettext;
    jdatatree_gettextstyle_fn gettextstyle;
    jdatatree_gettextcolor_fn gettextcolor;
    jdatatree_subitems_fn subitems;
};

struct _jdatatreeitem {
    object ob;
    symbol *name;
    void *data;       // the tree's user owns it
    void *component;  // its DataTreeItemComponent, made with it
};

// A tree with no owner, root, component or callbacks.
RUV_API t_jdatatree *jdatatree_new(void);
// An item and its component.
RUV_API t_jdatatreeitem *jdatatreeitem_new(symbol *name, void *data);
// Adds the sub-item at the end of the parent's sub-items (the parent's component owns
// it from then on).
RUV_API void jdatatreeitem_addsubitem(t_jdatatreeitem *parent, t_jdatatreeitem *subitem);
// The item the item is a sub-item of, or null.
RUV_API t_jdatatreeitem *jdatatreeitem_getparent(t_jdatatreeitem *item);
// Only while the tree has a component: detaches from a different previous root; an
// item becomes the shown root (attached to), null clears the root.
RUV_API void jdatatree_setrootitem(t_jdatatree *tree, t_jdatatreeitem *item);
// Makes the tree's component for the patcher view and hands it to the view to show in
// the owner's box (the view owns it); the callbacks are copied into it.
RUV_API void jdatatree_patchervis(t_jdatatree *tree, object *patcherview);
// Whether the root item itself is shown as a row.
RUV_API void jdatatree_setrootvisible(t_jdatatree *tree, long visible);

RUV_END_C
