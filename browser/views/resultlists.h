// The file browser's list boxes that show named things by group in a patcher: the
// objects-by-category box ("obc"), the query list ("querylist") and the calendar stream
// ("calendarstream"), with the entry records their rows hold. Each box shows its
// toolkit component in a patcher view; the functions below give the list a box shows
// (tests and the browser window reach the rows through it). Main thread only.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>
#include <utility>

#include "ruv/core.h"
#include "ruv/jbox.h"

class HierarchicalListBox;
class HierarchicalListBoxModel;

// Register the box classes in "box" (later calls do nothing); the entry classes come
// with them.
RUV_API void obc_initclass();
RUV_API void querylist_initclass();
RUV_API void calendarstream_initclass();

// A box class of these lists, made from the box dictionary: the common box set-up,
// "notify" passed to the box base, "patcherview_vis" and "patcherview_invis" doing
// nothing unless the methods (untyped calls) name them, and the default patching_rect.
using ResultListMethods = std::initializer_list<std::pair<const char *, method>>;
RUV_API ruvclass *resultlist_boxclass(const char *name, method maker, method freer, long size,
                                      ResultListMethods methods, const char *rect);
// Plain attributes stored in the box record, without setters.
struct ResultListAttr {
    const char *name;
    const char *type;
    size_t offset;
};
RUV_API void resultlist_addattrs(ruvclass *c, std::initializer_list<ResultListAttr> attrs);
// Registers the class in "box"; the class, or null (and the class freed) when refused.
RUV_API ruvclass *resultlist_registerbox(ruvclass *c);
// A new box of the class, its own fields zeroed and its box base made, with the box
// dictionary in *d; null without one. The caller sets its fields, applies the
// dictionary's attributes and makes the box ready.
RUV_API jbox *resultlist_newbox(ruvclass *c, long argc, atom *argv, dictionary **d);

// An entry of a list: the classes "obc_objectinfo" and "objectinfo_" (nobox).
struct t_objectinfo {
    object ob;
    symbol *name;
    symbol *dragrole;
    symbol *kind;      // the file kind whose icon the row shows
    symbol *digest;    // the one-line description; null until looked up
    dictionary *info;  // the catalogue entry, or the class's reference information
    char ownsinfo;     // 1 when info is the reference information, freed with the entry
    char marked;       // 1 when the entry passed the query list's last filter
};

// A new entry of the class ("obc_objectinfo" or "objectinfo_"); null when it cannot be made.
RUV_API t_objectinfo *objectinfo_make(symbol *classname, symbol *name, symbol *kind);
// The digest, read from the class's reference information at the first asking.
RUV_API symbol *objectinfo_digest(t_objectinfo *x);
// The icon of a file kind ("file" for none); invalid when the kind has no icon.
RUV_API juce::Image resultlist_kindicon(symbol *kind);
// A row as the application's lists paint it: the model's background, icon, name and
// digest.
RUV_API void resultlist_paintrow(HierarchicalListBoxModel &model, void *section, int row, juce::Graphics &g,
                                 int width, int height, bool selected);
// The application's system font at the height.
RUV_API juce::Font resultlist_systemfont(float height, int style);

// The list a box's component shows, or null without a view.
RUV_API HierarchicalListBox *obc_listbox(object *box);
// The header text of the obc box's section, as painted ("Math (10 of 25)").
RUV_API juce::String obc_headertext(object *box, int section);
RUV_API HierarchicalListBox *querylist_listbox(object *box);
RUV_API juce::TreeView *calendarstream_treeview(object *box);
