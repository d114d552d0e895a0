// The calendar stream: the activity calendar's files under date headings, most recent
// first, in a tree of one heading per day or period that has files. Its data model
// sorts the calendar's events into the groups again whenever the calendar changes;
// a double click opens an event's file as the recent-files list would.
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "browser/views/resultlists.h"
#include "graphics/jgraphics/jcolor_juce.h"
#include "kernel/objects/class_internal.h"
#include "ruv/attr.h"
#include "ruv/calendar.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/fontmap.h"
#include "ruv/jbox.h"
#include "ruv/jdrag.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/recentfiles.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// Symbols are interned, so one spelling gives one pointer; that is why group names and messages
// are compared with == in this code.
symbol *S(const char *s)
{
    return gensym(s);
}

// The order carries meaning: model_update gives an event to the first range here that holds it,
// and the tree shows its headings in this order. Each name is also the range sent to the calendar
// and the key looked up in "datenames".
constexpr const char *kGroups[] = {"today",      "yesterday",  "2daysago",      "3daysago",
                                   "4daysago",   "5daysago",   "6daysago",      "7daysago",
                                   "last2weeks", "last30days", "morethan30days"};
// Must equal the number of names in kGroups: it sizes the model's array of lists and bounds the
// loops that index both.
constexpr long kGroupCount = 11;

// The entries' height, shared by every calendar stream.
double g_itemheight = 24;

// The object header comes first so that the record can be passed wherever an object pointer is
// expected.
struct t_calendarstream_datamodel {
    object ob;
    // Found once, in model_new. While it is null the groups stay empty.
    object *calendar;
    // The box that created the model; it is sent "refresh" after the events have been regrouped.
    object *owner;
    std::vector<datedevent *> *lists;  // one per group, not owning the events
};

class HeadingItem;
class CalendarStreamComponent;

// The jbox comes first, so a box pointer and a pointer to this record are the same address.
struct t_calendarstream {
    jbox b;
    // Borrowed from the component, which owns it; cleared together with it in
    // calendarstream_freepatcherview.
    HeadingItem *root;
    // Set only between newpatcherview and freepatcherview. The view owns it, so it is null
    // whenever the box has nothing on screen.
    CalendarStreamComponent *component;
    // Owned by the box: made in calendarstream_new and freed in calendarstream_free.
    t_calendarstream_datamodel *model;
    symbol *dragrole;
    symbol *name;
    // The view the box is attached to, or null; vis and invis keep it to one at a time.
    object *view;
    object *calendar;
};

// Null until the class is registered, which also makes it the sign that calendarstream_initclass
// has done its work.
ruvclass *g_class = nullptr;
ruvclass *g_modelclass = nullptr;

// The result lies in 0 to 10 whatever is passed, null included, so callers index the lists and
// kGroups with it unchecked.
long group_index(symbol *group)
{
    for (long i = 0; i < kGroupCount; ++i)
        if (group == S(kGroups[i])) return i;
    return 0;  // an unknown group is today
}

// ---- the data model ----------------------------------------------------------------------------

void model_update(t_calendarstream_datamodel *x)
{
    // An event in two ranges is listed in the earlier one only; two files opened in the
    // same second are two events, so the path name tells them apart as well as the time.
    std::set<std::pair<int64_t, std::string>> seen;
    // The set of seen events spans the whole loop. An event at time t listed under "today" enters
    // as (t, path); if the calendar reports it again for "last2weeks", the insertion fails and it
    // is skipped there.
    for (long g = 0; g < kGroupCount; ++g) {
        std::vector<datedevent *> &list = x->lists[g];
        // Cleared before the calendar is tested, so a model without a calendar ends with empty
        // groups instead of old pointers.
        list.clear();
        if (!x->calendar) continue;
        symbol *range = S(kGroups[g]);
        // The count comes back in the pointer-sized return value, hence the cast through intptr_t.
        const long n = reinterpret_cast<intptr_t>(object_method(x->calendar, S("numitemsinrange"), range));
        for (long i = 0; i < n; ++i) {
            datedevent *e = nullptr;
            // The index travels as a pointer-sized argument and the event comes back through the
            // last one; it starts as null so that an unanswered call is skipped.
            object_method(x->calendar, S("getnthiteminrange"), range, reinterpret_cast<void *>(i), &e);
            if (!e) continue;
            // A missing path counts as the empty text, so two events of the same second that both
            // lack a path are listed once.
            const char *path = e->pathname ? string_getptr(e->pathname) : "";
            if (!seen.emplace(e->time, path ? path : "").second) continue;
            // The pointer is borrowed from the calendar. The lists are rebuilt on each "modified"
            // notification so that they follow what the calendar holds.
            list.push_back(e);
        }
    }
}

// The lists must exist before model_update runs, and the calendar must be known by then, or the
// first grouping would come out empty.
void *model_new(object *owner)
{
    auto *x = static_cast<t_calendarstream_datamodel *>(object_alloc(g_modelclass));
    if (!x) return nullptr;
    x->owner = owner;
    x->lists = new std::vector<datedevent *>[kGroupCount];
    // The calendar is whatever object is bound to this symbol at the moment of creation; the field
    // is not looked up again later.
    x->calendar = static_cast<object *>(S("##calhack##")->thing);
    // Registers for the calendar's notifications, which arrive in model_notify.
    if (x->calendar) object_attach_byptr_register(x, x->calendar, S("nobox"));
    model_update(x);
    return x;
}

void model_free(t_calendarstream_datamodel *x)
{
    // Detached before the lists go, so that no calendar change can start a regrouping on deleted
    // lists.
    if (x->calendar) object_detach_byptr(x, x->calendar);
    delete[] x->lists;
    x->lists = nullptr;
}

// Tree rows hold a group and an index, not an event, so an index from before a regrouping may no
// longer exist; it gives null here, and so does a negative one.
datedevent *model_event(t_calendarstream_datamodel *x, symbol *group, long index)
{
    const std::vector<datedevent *> &list = x->lists[group_index(group)];
    return index >= 0 && index < static_cast<long>(list.size()) ? list[static_cast<size_t>(index)] : nullptr;
}

long model_numcategories(t_calendarstream_datamodel *)
{
    return kGroupCount;
}

void *model_categoryreference(t_calendarstream_datamodel *, long index)
{
    // Null for an index out of range; regenerateTree skips a null group.
    return index >= 0 && index < kGroupCount ? S(kGroups[index]) : nullptr;
}

long model_numitems(t_calendarstream_datamodel *x, symbol *group)
{
    return static_cast<long>(x->lists[group_index(group)].size());
}

// Both outputs are optional. The text points into the event's own string and is not a copy; a
// vanished event gives null for text and kind alike.
void model_item(t_calendarstream_datamodel *x, symbol *group, long index, const char **text, symbol **kind)
{
    datedevent *e = model_event(x, group, index);
    if (text) *text = e && e->name ? string_getptr(e->name) : nullptr;
    if (kind) *kind = e ? e->filekind : nullptr;
}

void model_headername(t_calendarstream_datamodel *, symbol *group, const char **text)
{
    if (!text) return;
    // Going through group_index means that an unknown group gets the heading of "today".
    symbol *g = S(kGroups[group_index(group)]);
    *text = g->name;
    // The raw group name is already in place, so a failed or empty lookup leaves, say, "2daysago"
    // as the heading.
    const char *label = nullptr;
    if (localize_lookupstring(S("datenames"), g, &label) == 0 && label) *text = label;
}

void model_headericon(t_calendarstream_datamodel *, const char **text)
{
    if (text) *text = "";
}

// A single click has no action in the model; the tree itself handles the selection.
void model_clicked(t_calendarstream_datamodel *, symbol *, long) {}

// Opens the event's file in three steps: its type symbol becomes a file type, its full path is
// split into a folder id and a file name, and these go to recent_openfile. An event that is gone
// or has no path does nothing.
void model_doubleclicked(t_calendarstream_datamodel *x, symbol *group, long index)
{
    datedevent *e = model_event(x, group, index);
    if (!e || !e->pathname) return;
    long type = 0;
    // The type starts at 0, which is what recent_openfile gets if the symbol is not converted.
    fileformat_symtofiletype(e->type, &type);
    short path = 0;
    char name[MAX_FILENAME_CHARS] = {};
    if (path_frompathname(string_getptr(e->pathname), &path, name) != 0) return;
    recent_openfile(name, path, type);
}

// Returning 0 says that the entry can't be dragged: the tree item then gives an empty description,
// and JUCE starts no drag for that.
long model_dragdescription(t_calendarstream_datamodel *, symbol *, long, symbol **, symbol **)
{
    return 0;
}

ruv_err model_notify(t_calendarstream_datamodel *x, symbol *, symbol *msg, void *sender, void *)
{
    // Both tests matter: other messages and other senders must not trigger a regrouping.
    if (msg == S("modified") && sender == x->calendar) {
        // Regroup first, then refresh: the box rebuilds its tree by asking this model for counts
        // and items, and would otherwise show the old groups.
        model_update(x);
        if (x->owner) object_method(x->owner, S("refresh"));
    }
    return RUV_ERR_NONE;
}

// The global is set only after registration succeeds. A failed attempt frees the class and leaves
// it null, so a later call can try again.
void model_initclass()
{
    if (g_modelclass) return;
    ruvclass *c = class_new("calendarstream_datamodel", reinterpret_cast<method>(model_new),
                            reinterpret_cast<method>(model_free), sizeof(t_calendarstream_datamodel), nullptr,
                            atomtype_cant, 0);
    auto M = [](auto f) { return reinterpret_cast<method>(f); };
    // These names are the contract with the tree classes below, which send them as messages
    // through object_method; a name changed here must change there too.
    const std::pair<const char *, method> cant[] = {
        {"getnumcategories", M(model_numcategories)},
        {"getcategoryreference", M(model_categoryreference)},
        {"getnumitemsforcategory", M(model_numitems)},
        {"getitemincategory", M(model_item)},
        {"getcategoryheadername", M(model_headername)},
        {"getcategoryheadericon", M(model_headericon)},
        {"categoryitemclicked", M(model_clicked)},
        {"categoryitemdoubleclicked", M(model_doubleclicked)},
        {"getdragdescription", M(model_dragdescription)},
        {"notify", M(model_notify)},
    };
    for (const auto &[name, fn] : cant) class_addmethod(c, fn, name, atomtype_cant, 0);
    if (class_register(S("nobox"), c) != 0) {
        class_free(c);
        return;
    }
    g_modelclass = c;
}

// ---- the view ----------------------------------------------------------------------------------

juce::Colour named(const char *name)
{
    return jcolor_juce(name, juce::Colours::black);
}

// Also used for the open/close button, so that the patch drawn over a heading matches the heading
// around it.
void paint_heading_background(juce::Graphics &g, int width)
{
    g.fillAll(named("inspector_header_background"));
    g.setColour(named("inspector_headerline"));
    g.fillRect(0, 0, width, 1);
}

// For a height of 24 the centre is 12: an open heading gets a triangle pointing down, from x 9 to
// 18 and y 8 to 16; a closed one points right, from x 10 to 17.
void paint_triangle(juce::Graphics &g, float height, bool open)
{
    const float c = height * 0.5f;
    juce::Path p;
    if (open)
        p.addTriangle(9, c - 4, 13.5f, c + 4, 18, c - 4);
    else
        p.addTriangle(10, c - 4.5f, 17, c, 10, c + 4.5f);
    g.setColour(named("toolbar_enabled_off"));
    g.fillPath(p);
}

// Serves two purposes: with a group it is a date heading, and with a null group it is the tree's
// hidden root. The heading text is not stored but asked from the model on each paint.
class HeadingItem : public juce::TreeViewItem {
public:
    HeadingItem(object *model, symbol *group) : model_(model), group_(group) {}
    bool mightContainSubItems() override { return true; }
    int getItemHeight() const override { return 24; }
    void paintItem(juce::Graphics &g, int width, int height) override
    {
        paint_heading_background(g, width);
        if (!group_) return;
        paint_triangle(g, static_cast<float>(height), isOpen());
        const char *label = nullptr;
        object_method(model_, S("getcategoryheadername"), group_, &label);
        g.setFont(resultlist_systemfont(15, juce::Font::bold));
        g.setColour(named("ruvwindow_posttext"));
        // Text starts at 29, clear of the triangle, which ends at x 18.
        g.drawText(juce::String::fromUTF8(label ? label : ""), 29, 0, width - 29, height - 1,
                   juce::Justification::centredLeft, true);
    }
    void paintOpenCloseButton(juce::Graphics &g, const juce::Rectangle<float> &area, juce::Colour,
                              bool) override
    {
        // The tree paints the button after the item: only its own area is drawn.
        juce::Graphics::ScopedSaveState keep(g);
        // The clip must be reduced before the origin moves, since the area is given in the item's
        // coordinates. An empty clip means there is nothing to draw.
        if (!g.reduceClipRegion(area.getSmallestIntegerContainer())) return;
        g.setOrigin(area.getPosition().toInt());
        paint_heading_background(g, static_cast<int>(area.getWidth()));
        paint_triangle(g, area.getHeight(), isOpen());
    }
    void itemClicked(const juce::MouseEvent &e) override
    {
        // Only the left 24 pixels, where the triangle sits, toggle the heading; a click on its
        // text leaves it as it is.
        if (e.x <= 24) setOpen(!isOpen());
    }
    symbol *group() const { return group_; }

private:
    object *model_;
    symbol *group_;
};

// A row keeps only its group and index and asks the model for text and kind when painted, so it
// holds no event pointer that could outlive the event.
class EntryItem : public juce::TreeViewItem {
public:
    EntryItem(t_calendarstream *box, object *model, symbol *group, long index)
        : box_(box), model_(model), group_(group), index_(index)
    {
    }
    bool mightContainSubItems() override { return false; }
    // Rounded to the nearest pixel, halves upward for positive heights: 24.5 gives a row of 25.
    int getItemHeight() const override { return static_cast<int>(std::lround(g_itemheight)); }
    void paintItem(juce::Graphics &g, int width, int height) override
    {
        const char *text = nullptr;
        symbol *kind = nullptr;
        object_method(model_, S("getitemincategory"), group_, reinterpret_cast<void *>(index_), &text, &kind);
        // A row whose event is gone, or has no name, paints nothing, not even a background.
        if (!text) return;
        const juce::String shown =
            juce::String::fromUTF8(text, static_cast<int>(std::min<size_t>(std::strlen(text), 2047)));
        // Selection wins over the stripes. The index restarts at 0 in each group, so the first row
        // under a heading always has the plain background when not selected.
        g.fillAll(named(isSelected()   ? "inspector_selectedrow"
                        : (index_ & 1) ? "refbar_stripe2"
                                       : "inspector_background"));
        const juce::Image icon = resultlist_kindicon(kind);
        if (icon.isValid()) g.drawImageAt(icon, 12, 4);
        g.setFont(resultlist_systemfont(13, juce::Font::plain));
        g.setColour(named("ruvwindow_posttext"));
        g.drawText(shown, 32, 0, width - 32, height, juce::Justification::centredLeft, true);
    }
    void itemClicked(const juce::MouseEvent &) override
    {
        object_method(model_, S("categoryitemclicked"), group_, reinterpret_cast<void *>(index_));
    }
    void itemDoubleClicked(const juce::MouseEvent &) override
    {
        object_method(model_, S("categoryitemdoubleclicked"), group_, reinterpret_cast<void *>(index_));
    }
    // The model decides whether the row can be dragged and supplies a name and a role. When it
    // answers 0, the empty result tells JUCE not to start a drag.
    juce::var getDragSourceDescription() override
    {
        jdrag *d = jdrag_new();
        symbol *name = nullptr, *role = nullptr;
        if (!box_ ||
            !reinterpret_cast<intptr_t>(object_method(model_, S("getdragdescription"), group_,
                                                      reinterpret_cast<void *>(index_), &name, &role)))
            return {};
        // Role and name are stored in the box before it becomes the drag's source, so getname and
        // the dragrole attribute answer for the entry being dragged.
        box_->dragrole = role ? role : S("");
        object_method(box_, S("setname"), name ? name : S(""));
        jdrag_addsource(d, &box_->b.ob, nullptr);
        return juce::String::fromUTF8(jdrag_tostring(d));
    }

private:
    t_calendarstream *box_;
    object *model_;
    symbol *group_;
    long index_;
};

// Owns both the tree and its root item. The rows are made from the model's answers only, so a
// rebuild needs nothing but the model pointer.
class CalendarStreamComponent : public juce::Component {
public:
    CalendarStreamComponent(t_calendarstream *box, object *model) : box_(box), model_(model)
    {
        // The tree must exist first; regenerateTree returns at once without it.
        showTreeView();
        regenerateTree();
    }
    ~CalendarStreamComponent() override
    {
        // A JUCE TreeView does not own its root item, so the link is cut before either of them is
        // destroyed.
        if (tree_) tree_->setRootItem(nullptr);
    }
    void resized() override
    {
        if (tree_) tree_->setBounds(getLocalBounds());
    }
    void regenerateTree()
    {
        if (!tree_) return;
        // Deletes the old headings and rows. Their selection and open state go with them, and the
        // new headings start open by the tree's default.
        root_->clearSubItems();
        const long n = reinterpret_cast<intptr_t>(object_method(model_, S("getnumcategories")));
        for (long i = 0; i < n; ++i) {
            auto *group = static_cast<symbol *>(
                object_method(model_, S("getcategoryreference"), reinterpret_cast<void *>(i)));
            const long count =
                reinterpret_cast<intptr_t>(object_method(model_, S("getnumitemsforcategory"), group));
            // A group without events gets no heading at all.
            if (!group || count <= 0) continue;
            auto *heading = new HeadingItem(model_, group);
            // The parent item takes ownership of what is added, so neither headings nor rows are
            // deleted by hand.
            root_->addSubItem(heading);
            for (long k = 0; k < count; ++k) heading->addSubItem(new EntryItem(box_, model_, group, k));
        }
        root_->treeHasChanged();
    }
    HeadingItem *root() const { return root_.get(); }
    juce::TreeView *tree() const { return tree_.get(); }

private:
    void showTreeView()
    {
        if (tree_) return;
        tree_ = std::make_unique<juce::TreeView>();
        // Without an indent, headings and rows both start at the left edge, which the fixed x
        // positions in the paint methods count on.
        tree_->setIndentSize(0);
        tree_->setDefaultOpenness(true);
        tree_->setRootItemVisible(false);
        tree_->setMultiSelectEnabled(false);
        tree_->setColour(juce::TreeView::dragAndDropIndicatorColourId, juce::Colours::steelblue);
        // The null group marks this item as the hidden root.
        root_ = std::make_unique<HeadingItem>(model_, nullptr);
        tree_->setRootItem(root_.get());
        // An invisible root must still be open for its headings to be shown.
        root_->setOpen(true);
        addAndMakeVisible(*tree_);
        tree_->setBounds(getLocalBounds());
    }

    t_calendarstream *box_;
    object *model_;
    std::unique_ptr<HeadingItem> root_;
    std::unique_ptr<juce::TreeView> tree_;
};

// ---- the box -----------------------------------------------------------------------------------

void *calendarstream_new(symbol *, long argc, atom *argv)
{
    dictionary *d = nullptr;
    auto *x = reinterpret_cast<t_calendarstream *>(resultlist_newbox(g_class, argc, argv, &d));
    if (!x) return nullptr;
    // The model gets the box as its owner, and that is where its "refresh" messages go.
    x->model =
        static_cast<t_calendarstream_datamodel *>(object_new(S("nobox"), S("calendarstream_datamodel"), x));
    attr_dictionary_process(x, d);
    // Whatever the dictionary held: the name and role belong to a drag in progress.
    x->name = x->dragrole = S("");
    jbox_ready(&x->b);
    return x;
}

// The model is freed while the box is still whole, because until it detaches from the calendar it
// may send "refresh" to the box.
void calendarstream_free(t_calendarstream *x)
{
    if (x->view) object_detach_byptr(x, x->view);
    x->view = nullptr;
    if (x->model) object_free(x->model);
    x->model = nullptr;
    jbox_free(&x->b);
}

void calendarstream_vis(t_calendarstream *x, object *view)
{
    // A repeated call for the attached view changes nothing, so the box is not attached to it
    // twice.
    if (!view || view == x->view) return;
    if (x->view) object_detach_byptr(x, x->view);
    if (object_attach_byptr_register(x, view, S("nobox")) == RUV_ERR_NONE) x->view = view;
}

// A null view detaches whatever view is held; a view other than the held one is ignored.
void calendarstream_invis(t_calendarstream *x, object *view)
{
    if (!x->view || (view && view != x->view)) return;
    object_detach_byptr(x, x->view);
    x->view = nullptr;
}

void calendarstream_newpatcherview(t_calendarstream *x, object *view)
{
    // The constructor already fills the tree, so the model must be in place by now.
    auto *c = new CalendarStreamComponent(x, &x->model->ob);
    c->setVisible(true);
    x->component = c;
    x->root = c->root();
    object_method(view, S("setcontainedcomponent"), x, c);
}

// The view deletes the component it was handed; the box must not reach it afterwards.
void calendarstream_freepatcherview(t_calendarstream *x, object *)
{
    x->component = nullptr;
    x->root = nullptr;
}

// The height is shared by the streams, but only this box's tree is told to lay itself out again
// here.
void calendarstream_size(t_calendarstream *x, double height)
{
    g_itemheight = height;
    if (x->root) x->root->treeHasChanged();
    jbox_redraw(&x->b);
}

// Reached from model_notify by name. Without a component only the redraw is requested; the next
// component builds its own tree from the current groups.
void calendarstream_refresh(t_calendarstream *x)
{
    if (x->component) x->component->regenerateTree();
    jbox_redraw(&x->b);
}

void calendarstream_getname(t_calendarstream *x, symbol **name)
{
    if (name) *name = x->name;
}

void calendarstream_setname(t_calendarstream *x, symbol *name)
{
    x->name = name ? name : S("");
}

}  // namespace

// The class is checked before the cast, so an object of another class gives null. The tree belongs
// to the component and is gone once the view frees it, so callers should fetch it anew instead of
// keeping it.
juce::TreeView *calendarstream_treeview(object *box)
{
    if (!box || !g_class || object_class(box) != g_class) return nullptr;
    auto *x = reinterpret_cast<t_calendarstream *>(box);
    return x->component ? x->component->tree() : nullptr;
}

void calendarstream_initclass()
{
    DeferredMaker making(calendarstream_initclass);
    if (!making.first() || g_class) return;
    auto M = [](auto f) { return reinterpret_cast<method>(f); };
    ruvclass *c = resultlist_boxclass("calendarstream", M(calendarstream_new), M(calendarstream_free),
                                      sizeof(t_calendarstream),
                                      {
                                          {"patcherview_vis", M(calendarstream_vis)},
                                          {"patcherview_invis", M(calendarstream_invis)},
                                          {"newpatcherview", M(calendarstream_newpatcherview)},
                                          {"freepatcherview", M(calendarstream_freepatcherview)},
                                          {"getname", M(calendarstream_getname)},
                                          {"setname", M(calendarstream_setname)},
                                      },
                                      "0. 0. 200. 200.");
    class_addmethod(c, M(calendarstream_size), "size", atomtype_float, 0);
    // The model sends this message by name, so the name must match the one in model_notify.
    class_addmethod(c, M(calendarstream_refresh), "refresh", 0);
    resultlist_addattrs(c, {{"dragrole", "symbol", offsetof(t_calendarstream, dragrole)},
                            {"calendar", "object", offsetof(t_calendarstream, calendar)}});
    g_class = resultlist_registerbox(c);
    // The model's class must be registered before the first box is made, as calendarstream_new
    // creates a model by class name.
    if (g_class) model_initclass();
}
