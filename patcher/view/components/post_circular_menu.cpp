// The box action menu and inlet menu: made from the interface file's menu
// definitions, with enumerated items asked of the patcher view, shown modally, and
// the choice sent as the command's message with (index, text, box, data).
#include "patcher/view/components/post_circular_menu.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "graphics/jgraphics/jcolor_juce.h"
#include "graphics/jgraphics/jpopupmenu_internal.h"
#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/jcolor.h"
#include "ruv/jpatcher_api.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// Fills a popup from a menu definition, shows it modally and turns the returned id back into a
// command message. For the action menu, show keeps an object on the stack that selects the box,
// builds the menu in makePopup and displays it in popup; popupAction then finds the command and
// sendPopupResultMesssage sends it. showInletMenu takes the same route with local variables and no
// item callback. Building and choosing are tied by the id, which holds the definition item's id
// above bit 16 and an enumerated item's index below it, so the definition's items must have their
// ids before a choice is looked up.
symbol *S(const char *s)
{
    return gensym(s);
}

// The receiver of enumerations and choices of an enumerating command.
typedef long (*enum_fn)(object *, symbol *, object *, long *, symbol ***, void ***, void ***, void **,
                        char *);

jrgba theme_colour(const char *name)
{
    // c starts with a full set of values, so the caller gets a defined colour even if the lookup
    // leaves it untouched.
    jrgba c{0, 0, 0, 1};
    jrgba off{};
    jcolor_getcolor(S(name), &c, &off);
    return c;
}

void set_header_colour(t_jpopupmenu *menu, const char *name)
{
    const jrgba c = theme_colour(name);
    jpopupmenu_setheadercolor(menu, &c);
}

// The box may name itself through "getmenuclassname". A null answer, or no such method, falls back
// to the class of the object inside the box, and to the box's own class when it holds none.
symbol *menu_class_name(object *box)
{
    if (zgetfn(box, S("getmenuclassname"))) {
        symbol *name = nullptr;
        object_method(box, S("getmenuclassname"), &name);
        if (name) return name;
    }
    object *o = jbox_get_object(box);
    return object_classname(o ? o : box);
}

// The items an enumerating command answers for the box.
struct Enumerated {
    long count = 0;
    symbol **items = nullptr;
    void **icons = nullptr;
    void **shortcuts = nullptr;
    // Handed on rather than owned: release leaves it alone, add_enumerated reads submenu titles
    // from it, and it goes out with the chosen command.
    void *data = nullptr;
    // Set by the enumerating method when the three arrays stay its own and must not be freed here.
    char keep = 0;

    // Frees the arrays, not the symbols in them. There is no destructor, so the struct can be
    // returned by value without a double free; each caller calls this itself once add_enumerated
    // has read the arrays.
    void release()
    {
        if (keep) return;
        if (items) sysmem_freeptr(items);
        if (icons) sysmem_freeptr(icons);
        if (shortcuts) sysmem_freeptr(shortcuts);
        items = nullptr, icons = nullptr, shortcuts = nullptr;
    }
};

Enumerated enumerate(object *view, t_jcommand *command, object *box)
{
    Enumerated e;
    symbol *message = jcommand_getmessage(command);
    symbol *enummsg = jcommand_getenummsg(command);
    // The empty result has count 0 and null pointers, so callers can pass it to add_enumerated and
    // release without a check.
    if (!enummsg || enummsg == S("") || !zgetfn(view, enummsg)) return e;
    object_method(view, enummsg, message, box, &e.count, &e.items, &e.icons, &e.shortcuts, &e.data, &e.keep);
    // The count comes from the called method. A negative one, or one without an items array,
    // becomes 0 so that the loop over the items never indexes a missing array.
    if (e.count < 0 || !e.items) e.count = 0;
    return e;
}

// Adds the enumerated items with ids (menu item id << 16) | index | kEnumBit; counts
// them into `counted`.
void add_enumerated(t_jpopupmenu *menu, const Enumerated &e, long itemId, const char *messageName,
                    long &counted)
{
    // The two stacks grow and shrink together: the menus that wait while a submenu is filled, and
    // the title each of them had. `current` and `title` belong to the menu being filled now.
    std::vector<t_jpopupmenu *> stack;
    std::vector<std::string> titles;
    t_jpopupmenu *current = menu;
    std::string title;
    for (long j = 0; j < e.count; ++j) {
        symbol *s = e.items[j];
        if (!s) continue;
        // With itemId 100 and j 3 the id is 0x40640003. The index is the position in the
        // enumerator's own array, markers and null entries included: in "A, push, B, pop, C" B has
        // index 2 and C has 4. It must stay below 65536 to keep out of the item id's bits.
        const long id = (itemId << 16) | j | PostCircularMenu::kEnumBit;
        if (std::strcmp(s->name, "-") == 0) {
            jpopupmenu_addseparator(current);
        } else if (std::strcmp(s->name, "##pushsubmenu##") == 0) {
            stack.push_back(current);
            titles.push_back(title);
            current = jpopupmenu_create();
            jpopupmenu_setstandardstyle(current, 1, 0, 0);
            // For a submenu marker the enumerator's data is read as an array of symbols parallel
            // to items; a missing array or entry gives an empty title.
            auto **names = static_cast<symbol **>(e.data);
            title = names && names[j] ? names[j]->name : "";
            jpopupmenu_addheader(current, title.c_str());
            char colour[300];
            std::snprintf(colour, sizeof colour, "%s_header", messageName);
            set_header_colour(current, colour);
        } else if (std::strcmp(s->name, "##popsubmenu##") == 0) {
            // A pop marker with no submenu open is skipped, so the caller's own menu is never
            // popped or destroyed.
            if (stack.empty()) continue;
            t_jpopupmenu *finished = current;
            current = stack.back();
            stack.pop_back();
            // The header alone does not count as an item.
            if (finished->menu.getNumItems() > 1) jpopupmenu_addsubmenu(current, title.c_str(), finished, 0);
            // Destroyed whether or not it was added; a submenu with nothing below its header
            // leaves no entry in its parent.
            jpopupmenu_destroy(finished);
            title = titles.back();
            titles.pop_back();
        } else {
            // A leading "!" ticks the item and is not part of its text: "!Grid" shows as a ticked
            // "Grid", and "Grid" is also the text sent when it is chosen, since that is read back
            // from the menu.
            const bool ticked = s->name[0] == '!';
            const char *text = ticked ? s->name + 1 : s->name;
            const char *shortcut = e.shortcuts ? static_cast<const char *>(e.shortcuts[j]) : nullptr;
            t_jsurface *icon = e.icons ? static_cast<t_jsurface *>(e.icons[j]) : nullptr;
            jpopupmenu_additemwithshortcut(current, id, text, nullptr, ticked ? 1 : 0, 0, icon, nullptr,
                                           shortcut);
            ++counted;
        }
    }
    // Submenus whose pop marker never came are destroyed without being added. The loop ends with
    // `current` back at the caller's menu, which stays alive.
    while (!stack.empty()) {
        jpopupmenu_destroy(current);
        current = stack.back();
        stack.pop_back();
    }
}

// Searches depth first and stops at the first match. With submenusOnly, items at the top level are
// passed over; the recursive call turns that off, so items at any depth below match. The text is
// allocated here and belongs to the caller.
bool find_text(int id, const juce::PopupMenu &menu, bool submenusOnly, bool inSubmenu, char **text)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const juce::PopupMenu::Item &item = it.getItem();
        // An item that opens a submenu is never a match itself; only what is inside it is
        // searched.
        if (item.subMenu) {
            if (find_text(id, *item.subMenu, false, true, text)) return true;
            continue;
        }
        if ((!submenusOnly || inSubmenu) && item.itemID == id && !item.isSectionHeader) {
            const juce::String t = item.text;
            const size_t n = std::strlen(t.toRawUTF8());
            *text = static_cast<char *>(sysmem_newptrclear(static_cast<long>(n + 1)));
            // Copies the bytes without the terminator, which the extra byte of the cleared block
            // supplies.
            if (*text) std::memcpy(*text, t.toRawUTF8(), n);
            return *text != nullptr;
        }
    }
    return false;
}

t_jmenuitem *item_at(t_jmenu *definition, long i)
{
    return static_cast<t_jmenuitem *>(linklist_getindex(definition->items, i));
}

}  // namespace

// The box, the patcher and the definition are borrowed and must outlive this object; menu_ and
// data_ are owned and go in the destructor.
PostCircularMenu::PostCircularMenu(BoxComponent *box, PatcherComponent *patcher, t_jmenu *definition)
    : box_(box), patcher_(patcher), definition_(definition)
{
}

PostCircularMenu::~PostCircularMenu()
{
    // Whatever way the menu ended, later menus must not call back into this one.
    JPopupMenuCallback::instance().forget(this);
    // popup leaves menu_ for this point, while makePopup sets it to null when it destroys an empty
    // menu. data_ is still set here if the menu was built but never shown.
    if (menu_) jpopupmenu_destroy(menu_);
    if (data_) object_free(data_);
}

void PostCircularMenu::show(BoxComponent *box, PatcherComponent *patcher)
{
    if (!box || !patcher) return;
    PostCircularMenu m(box, patcher, jmenu_lookup(S("modifymenu")));
    m.selectBox();
    if (m.makePopup()) m.popup();
}

void PostCircularMenu::selectBox()
{
    // Editing ends and the box is selected before makePopup runs, so the view's enablers and
    // enumerators are asked with this box already selected.
    if (box_->isEditing()) box_->endEdit();
    atom a;
    atom_setobj(&a, box_->getBox());
    patcher_->setSelectedBoxes(1, &a);
}

bool PostCircularMenu::makePopup()
{
    if (!definition_ || !definition_->items) return false;
    object *view = patcher_->getView();
    object *box = box_->getBox();
    // Stays registered from here through the modal loop. The empty exit below and popup both clear
    // it; a menu that is built but not shown relies on the destructor's forget.
    jpopupmenu_setitemcallback(itemCallback, this);
    menu_ = jpopupmenu_create();
    jpopupmenu_setstandardstyle(menu_, 1, 0, 0);
    set_header_colour(menu_, "patcher_circle_fill");
    jpopupmenu_addheader(menu_, menu_class_name(box)->name);
    // Leaves the box on the view under "menu", where the view's methods can look it up while they
    // answer.
    object_obex_storeflags(view, S("menu"), box, ELEMENT_PLAIN);
    // Maps a command's message to the data its enumerator returned, so that the data can be sent
    // along with the choice.
    if (!data_) data_ = hashtab_new(0);
    if (data_) hashtab_flags(data_, ELEMENT_PLAIN);
    // Enumerating items whose id is 0 take numbers from 100 up. The number is written into the
    // definition and only replaces a 0, so a later opening finds the same id.
    long counted = 0, nextId = 100;
    const long n = linklist_getsize(definition_->items);
    for (long i = 0; i < n; ++i) {
        t_jmenuitem *item = item_at(definition_, i);
        if (!item) continue;
        if (item->kind == JMENUITEM_SEPARATOR) {
            jpopupmenu_addseparator(menu_);
            continue;
        }
        t_jcommand *command = item->command;
        if (!command) {
            std::fprintf(stderr, "item without a command index %ld\n", i);
            continue;
        }
        symbol *enummsg = jcommand_getenummsg(command);
        const int64_t flags = jcommand_getflags(command);
        symbol *label = jcommand_getlabel(command);
        if (!enummsg || enummsg == S("")) {
            // Emptied before each command, because the name is looked up again after the enable
            // call; one left over from the command before would otherwise label this item.
            object_obex_storeflags(view, S("getname"), nullptr, ELEMENT_PLAIN);
            const long enabled = jcommand_getenable(command, view);
            long check = 0;
            jmenuitem_getcheck(item, &check);
            symbol *name = nullptr;
            object_obex_lookupsym(view, S("getname"), &name);
            const char *text = name ? name->name : (label ? label->name : "");
            if (flags & JCOMMAND_FLAG_SECTION_HEADER) {
                jpopupmenu_addheader(menu_, text);
            } else {
                // A plain command's id has no enum bit and index 0: item id 7 gives 7 << 16 =
                // 458752. Disabled items count too, so a menu of nothing else is still shown.
                jpopupmenu_additem(menu_, static_cast<long>(item->id << 16), text, nullptr, check ? 1 : 0,
                                   enabled == 0 ? 1 : 0, nullptr);
                ++counted;
            }
            continue;
        }
        if (flags & JCOMMAND_FLAG_SELF_FILLING) {
            // The id must be settled before it is shifted into the base id passed below, or
            // popupAction could not find the item again.
            if (item->id == 0) item->id = nextId++;
            if (zgetfn(view, enummsg)) {
                // What it adds counts, so that a menu of self-filled items shows too.
                const int before = menu_ ? menu_->menu.getNumItems() : 0;
                // The view's method adds its items to the menu itself, building their ids on the
                // base id given here. It gets the address of menu_, so the pointer is tested again
                // afterwards.
                object_method(view, enummsg, box, static_cast<long>((item->id << 16) | kEnumBit), &menu_);
                if (menu_) counted += std::max(0, menu_->menu.getNumItems() - before);
            }
            continue;
        }
        const bool submenu = (flags & JCOMMAND_FLAG_ENUM_SUBMENU) != 0;
        if (submenu && item->id == 0) item->id = nextId++;
        Enumerated e = enumerate(view, command, box);
        // Without the submenu flag the enumerated items go straight into the main menu, between
        // their neighbours.
        t_jpopupmenu *target = menu_;
        if (submenu) {
            target = jpopupmenu_create();
            jpopupmenu_setstandardstyle(target, 1, 0, 0);
        }
        add_enumerated(target, e, static_cast<long>(item->id), jcommand_getmessage(command)->name, counted);
        if (submenu) {
            jpopupmenu_addsubmenu(menu_, label ? label->name : "", target, 0);
            jpopupmenu_destroy(target);
        }
        e.release();
        // Storing after release works because release does not touch the data pointer.
        if (data_) hashtab_store(data_, jcommand_getmessage(command), e.data);
    }
    if (counted > 0) return true;
    // Nothing to choose: the callback is withdrawn, and menu_ is set to null so that the
    // destructor does not destroy it a second time.
    jpopupmenu_setitemcallback(nullptr, nullptr);
    jpopupmenu_destroy(menu_);
    menu_ = nullptr;
    return false;
}

void PostCircularMenu::popup()
{
    double x = 0, y = 0, w = 0, h = 0;
    box_->getBoundsCanvasRelative(x, y, w, h);
    int sx = 0, sy = 0;
    // Anchored at the middle of the box's left edge: a box at x 40, y 100 with height 22 gives the
    // canvas point (40, 111).
    patcher_->canvasToScreen(x, y + h / 2, sx, sy);
    const long id = jpopupmenu_popup_centered(menu_, 0, sx, sy);
    jpopupmenu_setitemcallback(nullptr, nullptr);
    // A call without text ends any tracking still open, so the view hears that the highlight is
    // gone before it receives the chosen command.
    doItemCallback(nullptr, 0, 0, 0, 0, nullptr);
    if (id != 0)
        popupAction(definition_, box_->getBox(), menu_, static_cast<int>(id), data_, patcher_->getView(),
                    true);
    // Freed only after popupAction has read it, then set to null for the destructor.
    if (data_) object_free(data_);
    data_ = nullptr;
}

void PostCircularMenu::itemCallback(void *self, const char *text, long id, long flag1, long flag2, long flag3,
                                    void *itemComponent)
{
    if (self)
        static_cast<PostCircularMenu *>(self)->doItemCallback(text, id, flag1, flag2, flag3, itemComponent);
}

// Tells the view which enumerated item is highlighted, through "enumitemtrack", and tells it once
// more with null text when the highlight ends. The tracked command remembers whom that closing
// call concerns.
void PostCircularMenu::doItemCallback(const char *text, long id, long flag1, long flag2, long flag3,
                                      void *itemComponent)
{
    object *view = patcher_->getView();
    const bool counts = text && id != 0 && id != 0x4734a34f && !flag3;
    if (counts && (id & kEnumBit)) {
        // Undoes the packing: 0x40640003 >> 16 is 0x4064, and clearing 0x4000, which is where
        // kEnumBit lands after the shift, leaves 0x64, or 100.
        const long menuItemId = (id >> 16) & ~0x4000L;
        t_jcommand *command = jcommand_fromid(menuItemId);
        if (command && zgetfn(view, S("enumitemtrack")))
            object_method(view, S("enumitemtrack"), jcommand_getmessage(command), box_->getBox(), text,
                          reinterpret_cast<void *>(id & 0xffff), reinterpret_cast<void *>(flag1),
                          reinterpret_cast<void *>(flag2), itemComponent);
        // Remembered even if no command has this id; a null command makes the closing call below
        // drop out.
        trackedId_ = id;
        trackedCommand_ = command;
        return;
    }
    // A plain item being highlighted sends nothing and leaves the tracked command as it is.
    if (counts) return;
    if (trackedCommand_ && zgetfn(view, S("enumitemtrack")))
        object_method(view, S("enumitemtrack"), jcommand_getmessage(trackedCommand_), box_->getBox(), nullptr,
                      nullptr, nullptr, nullptr, itemComponent);
    trackedCommand_ = nullptr;
    trackedId_ = 0;
}

void PostCircularMenu::popupAction(t_jmenu *definition, object *box, t_jpopupmenu *menu, int id,
                                   _hashtab *data, object *view, bool searchSubmenus)
{
    if (!definition || !definition->items || !menu) return;
    const long menuItemId = (static_cast<long>(id) >> 16) & ~0x4000L;
    const long n = linklist_getsize(definition->items);
    for (long i = 0; i < n; ++i) {
        t_jmenuitem *item = item_at(definition, i);
        // The first item with the id wins, so ids have to be unique within a definition.
        if (!item || !item->command || item->id != menuItemId) continue;
        char *text = nullptr;
        // For a command with a submenu of its own, a top-level item with the same id must not
        // supply the text. The inlet menu passes false and has the whole menu searched.
        if (searchSubmenus && (jcommand_getflags(item->command) & JCOMMAND_FLAG_ENUM_SUBMENU))
            getSubmenuItemText(id, &menu->menu, &text);
        else
            getItemText(id, &menu->menu, &text);
        // Passes on ownership of text, which is null when no item matched; the command is sent all
        // the same, with an empty symbol.
        sendPopupResultMesssage(box, view, id, data, text, item->command);
        return;
    }
    std::fprintf(stderr, "no menu item found %ld %d\n", menuItemId, id & 0xffff);
}

bool PostCircularMenu::getItemText(int id, juce::PopupMenu *menu, char **text)
{
    return menu && text && find_text(id, *menu, false, false, text);
}

bool PostCircularMenu::getSubmenuItemText(int id, juce::PopupMenu *menu, char **text)
{
    return menu && text && find_text(id, *menu, true, false, text);
}

// Takes over `text` and frees it on every path. The message carries four atoms: index, text, box
// and enumerator data; a plain command sends index 0, and the data is null when none was stored.
void PostCircularMenu::sendPopupResultMesssage(object *box, object *view, int id, _hashtab *data, char *text,
                                               t_jcommand *command)
{
    if (!command) {
        if (text) sysmem_freeptr(text);
        return;
    }
    symbol *message = jcommand_getmessage(command);
    atom a[4];
    atom_setlong(a, id & 0xffff);
    // The symbol is made before the text is freed on the next line.
    atom_setsym(a + 1, text ? S(text) : S(""));
    if (text) sysmem_freeptr(text);
    atom_setobj(a + 2, box);
    void *stored = nullptr;
    if (data) hashtab_lookup(data, message, &stored);
    atom_setobj(a + 3, stored);
    object *receiver = view;
    // The symbol "ruv" holds the application object in its `thing`. If that is null, nothing is
    // sent.
    if (jcommand_gettarget(command) == S("ruv")) receiver = static_cast<object *>(S("ruv")->thing);
    if (!receiver) return;
    atom rv{};
    object_method_typed(receiver, message, 4, a, &rv);
}

void PostCircularMenu::showInletMenu(BoxComponent *box, object *view, int, int)
{
    t_jmenu *definition = jmenu_lookup(S("boxinletmenu"));
    if (!box || !view || !definition || !definition->items) return;
    _hashtab *data = hashtab_new(0);
    if (data) hashtab_flags(data, ELEMENT_PLAIN);
    t_jpopupmenu *menu = jpopupmenu_create();
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    long running = 500, counted = 0;
    const long n = linklist_getsize(definition->items);
    // `running` also advances over skipped items, so an item's id is 500 plus its position: the
    // third gets 502.
    for (long i = 0; i < n; ++i, ++running) {
        t_jmenuitem *item = item_at(definition, i);
        if (!item || !item->command) continue;
        t_jcommand *command = item->command;
        Enumerated e = enumerate(view, command, box->getBox());
        symbol *label = jcommand_getlabel(command);
        jpopupmenu_addheader(menu, label ? label->name : "");
        char colour[300];
        std::snprintf(colour, sizeof colour, "%s_header", jcommand_getmessage(command)->name);
        set_header_colour(menu, colour);
        // Written into the definition on each opening, since popupAction compares the chosen id
        // with the items found there.
        item->id = running;
        add_enumerated(menu, e, running, jcommand_getmessage(command)->name, counted);
        if (data) hashtab_store(data, jcommand_getmessage(command), e.data);
        e.release();
    }
    const long id = jpopupmenu_popup_abovebox(menu, box->getBox(), view, 0, 0);
    if (id != 0) popupAction(definition, box->getBox(), menu, static_cast<int>(id), data, view, false);
    // The menu has to live until here because popupAction reads the chosen item's text from it.
    jpopupmenu_destroy(menu);
    if (data) object_free(data);
}

bool PostCircularMenu::isCanvasPointOverButton(BoxComponent *box, double px, double py)
{
    double x = 0, y = 0, w = 0, h = 0;
    box->getBoundsCanvasRelative(x, y, w, h);
    if (h < 8) return false;
    const double m = box->getMargin();
    // The strip is 6 units wide and starts inside the margin; a tenth of the full height is cut
    // off at both ends. A box at (10, 20) with height 22 and margin 2 accepts x from 12 up to 18
    // and y from 24.2 up to 37.8.
    const double left = x + m, top = y + m, innerHeight = h - 2 * m;
    return left <= px && px < left + 6 && top + 0.1 * h <= py && py < top + innerHeight - 0.1 * h;
}

bool PostCircularMenu::isPointOverButton(BoxComponent *box, const juce::MouseEvent &e)
{
    if (!box) return false;
    double px = 0, py = 0;
    // The event's position is relative to the component that received it, so it is converted
    // before it is compared with the box's canvas bounds.
    box->getCanvas().componentPositionToCanvas(e.eventComponent, e.x, e.y, px, py);
    return isCanvasPointOverButton(box, px, py);
}

void PostCircularMenu::paintLogoCircle(juce::Graphics &g, int position, int size, bool mouseOver,
                                       bool pressed)
{
    // These colours remain if the lookups below do not set them.
    juce::Colour fill = juce::Colours::grey, outline = juce::Colours::white;
    jcolor_getjucecolor(S("patcher_circle_fill"), fill);
    jcolor_getjucecolor(S("patcher_circle_outline"), outline);
    const float p = static_cast<float>(position), s = static_cast<float>(size);
    g.setColour(fill);
    g.fillEllipse(p, p, s, s);
    juce::Path triangle;
    // The corners are fractions of the size, forming an arrow that points right: at position 0 and
    // size 20 they are (7, 5), (15, 10) and (7, 15).
    triangle.addTriangle(p + 0.35f * s, p + 0.25f * s, p + 0.75f * s, p + 0.5f * s, p + 0.35f * s,
                         p + 0.75f * s);
    g.setColour(mouseOver || pressed ? outline.darker(0.7f) : outline);
    g.fillPath(triangle);
}
