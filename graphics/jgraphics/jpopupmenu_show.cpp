// Showing popup menus: where each placement puts the menu (the toolkit only opens
// menus below or above a target, so centring and the size the menu will take are
// worked out here), and the showing itself. Over a bare X server the toolkit drops a
// menu as soon as no window of ours has the focus, and it never hears clicks outside
// its windows before the pointer has been over the menu: a menu opened with no window
// of ours focused takes the focus, and a press anywhere outside the open menus closes
// them, answering 0. A menu whose choice is waited for is painted as it opens: the wait
// runs inside the event that asked for it, whose end would have painted it. A menu
// without items answers 0 at once.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "graphics/jgraphics/jmouse_internal.h"
#include "graphics/jgraphics/jpopupmenu_internal.h"
#include "graphics/jgraphics/patcher_model_hooks.h"
#include "ruv/jpatcher_api.h"

namespace {

using Options = juce::PopupMenu::Options;

// Menus shown through here that are still open: only they tell the item callback.
int g_open_menus = 0;

bool can_show()
{
    const char *display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    auto *mm = juce::MessageManager::getInstanceWithoutCreating();
    if (!mm || !mm->isThisTheMessageThread()) return false;
    return !juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}

void listen_for_highlights()
{
    static const bool installed = [] {
        juce::setPopupMenuHighlightListener([](const juce::PopupMenu::Item &item) {
            if (g_open_menus > 0) JPopupMenuCallback::instance().mouseOverMenuItem(item);
        });
        return true;
    }();
    (void)installed;
}

bool any_window_of_ours_focused()
{
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (juce::ComponentPeer::getPeer(i)->isFocused()) return true;
    return false;
}

// Watches the mouse buttons while a menu is open: a press that begins outside every
// open menu window closes the menus. The modal components above the depth at which
// the menu opened are its window and its submenus'.
class OutsideClickWatch : private juce::Timer {
public:
    explicit OutsideClickWatch(int depthBelow) : depthBelow_(depthBelow)
    {
        wasDown_ = juce::ComponentPeer::getCurrentModifiersRealtime().isAnyMouseButtonDown();
        startTimer(10);
    }
    ~OutsideClickWatch() override { stopTimer(); }

private:
    void timerCallback() override
    {
        const bool down = juce::ComponentPeer::getCurrentModifiersRealtime().isAnyMouseButtonDown();
        const bool was = wasDown_;
        wasDown_ = down;
        if (down && !was && !overMenu(juce::Desktop::getMousePosition())) {
            juce::PopupMenu::dismissAllActiveMenus();
            // The read above took the button for held in the toolkit too, and its
            // release may reach no window of ours.
            jmouse_end_press_once_released();
        }
    }

    bool overMenu(juce::Point<int> p) const
    {
        auto *modal = juce::ModalComponentManager::getInstance();
        const int menus = modal->getNumModalComponents() - depthBelow_;
        for (int i = 0; i < menus; ++i)
            if (juce::Component *c = modal->getModalComponent(i); c && c->getScreenBounds().contains(p))
                return true;
        return false;
    }

    int depthBelow_;
    bool wasDown_ = false;
};

juce::Rectangle<int> parent_area(juce::Point<int> p)
{
    const juce::Displays::Display *d = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(p);
    return d ? d->safeAreaInsets.subtractedFrom(d->totalArea) : juce::Rectangle<int>();
}

int round_coordinate(double v)
{
    return std::isfinite(v) ? juce::roundToInt(v) : 0;
}

Options base_options(long defitem)
{
    Options o;
    if (defitem > 0) o = o.withItemThatMustBeVisible(static_cast<int>(defitem));
    return o;
}

long show(t_jpopupmenu *m, const Options &options)
{
    return m ? jpopupmenu_show(m->menu, options) : 0;
}

long popup_aboverect(t_jpopupmenu *m, long defitem, double x, double y, double width)
{
    rect work{};
    jmonitor_getdisplayrect_forpoint(1, &work, x, y);
    const int top = round_coordinate(y);
    const int bottom = static_cast<int>(work.y + work.height);
    const juce::Rectangle<int> target(round_coordinate(x), top, juce::jmax(1, round_coordinate(width)),
                                      juce::jmax(1, bottom - top));
    return show(m, base_options(defitem).withTargetScreenArea(target));
}

}  // namespace

juce::Rectangle<int> jpopupmenu_measure(const juce::PopupMenu &menu, juce::LookAndFeel &lf,
                                        const Options &options)
{
    std::vector<const juce::PopupMenu::Item *> items;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) items.push_back(&it.getItem());
    // The toolkit leaves out a separator at the end.
    if (!items.empty() && items.back()->isSeparator) items.pop_back();

    const int border = lf.getPopupMenuBorderSizeWithOptions(options);
    const int standard = options.getStandardItemHeight();
    int width = standard, height = 0;
    for (const juce::PopupMenu::Item *item : items) {
        int w = 80, h = 16;
        if (item->customComponent) {
            item->customComponent->getIdealSize(w, h);
        } else if (item->isSectionHeader) {
            lf.getIdealPopupMenuItemSizeWithOptions(item->text, false, -1, w, h, options);
            h += h / 2;
            w += w / 4;
        } else {
            const juce::String text = item->shortcutKeyDescription.isNotEmpty()
                                          ? item->text + "   " + item->shortcutKeyDescription
                                          : item->text;
            lf.getIdealPopupMenuItemSizeWithOptions(text, item->isSeparator, standard, w, h, options);
        }
        width = juce::jmax(width, w);
        height += juce::jlimit(1, 600, h);
    }
    const juce::Rectangle<int> area = parent_area(options.getTargetScreenArea().getCentre());
    const int maxWidth = area.getWidth() - 24;
    width = juce::jmin(maxWidth, width + 2 * border);
    width = juce::jmax(width, juce::jmin(maxWidth, options.getMinimumWidth()));
    height = juce::jmin(height + 2 * border, area.getHeight() - 24);
    return {0, 0, width, height};
}

void jpopupmenu_show_async(const juce::PopupMenu &menu, const Options &options, std::function<void(int)> done)
{
    // The toolkit makes no window for a menu without items and then drops the
    // callback unheard: whoever waits for the answer would wait for ever.
    if (!can_show() || !juce::PopupMenu::MenuItemIterator(menu).next()) {
        if (done) done(0);
        return;
    }
    listen_for_highlights();
    auto *modal = juce::ModalComponentManager::getInstance();
    const int depth = modal->getNumModalComponents();
    const bool focused = any_window_of_ours_focused();
    auto watch = std::make_shared<std::unique_ptr<OutsideClickWatch>>();
    ++g_open_menus;
    juce::PopupMenu(menu).showMenuAsync(options, [done = std::move(done), watch](int result) {
        watch->reset();
        --g_open_menus;
        if (done) done(result);
    });
    if (modal->getNumModalComponents() <= depth) return;  // the toolkit made no window
    if (!focused)
        if (juce::ComponentPeer *peer = modal->getModalComponent(0)->getPeer()) peer->grabFocus();
    *watch = std::make_unique<OutsideClickWatch>(depth);
}

int jpopupmenu_show(const juce::PopupMenu &menu, const Options &options)
{
    if (!can_show()) return 0;
    struct Answer {
        bool done = false;
        int id = 0;
    };
    auto answer = std::make_shared<Answer>();
    auto *modal = juce::ModalComponentManager::getInstance();
    const int depth = modal->getNumModalComponents();
    jpopupmenu_show_async(menu, options, [answer](int id) {
        answer->done = true;
        answer->id = id;
    });
    // A window is painted at once when the event that changed it is over; this wait
    // runs inside that event (the click that asked for the menu), so the menu would
    // show only at its window's first frame: painted now.
    if (!answer->done && modal->getNumModalComponents() > depth)
        if (juce::ComponentPeer *peer = modal->getModalComponent(0)->getPeer())
            peer->performAnyPendingRepaintsNow();
    auto *mm = juce::MessageManager::getInstance();
    while (!answer->done)
        if (!mm->runDispatchLoopUntil(5)) {
            // Quitting: the menus go, and nothing was chosen.
            juce::PopupMenu::dismissAllActiveMenus();
            return 0;
        }
    return answer->id;
}

void jpopupmenu_closeall(void)
{
    juce::PopupMenu::dismissAllActiveMenus();
}

long jpopupmenu_popup(t_jpopupmenu *menu, long defitem, double x, double y)
{
    const juce::Rectangle<int> target(round_coordinate(x), round_coordinate(y), 1, 1);
    return show(menu, base_options(defitem).withTargetScreenArea(target));
}

long jpopupmenu_popup_belowrect(t_jpopupmenu *menu, long defitem, const rect *r)
{
    if (!r) return 0;
    const juce::Rectangle<int> target(round_coordinate(r->x), round_coordinate(r->y),
                                      round_coordinate(r->width), round_coordinate(r->height));
    return show(menu, base_options(defitem).withTargetScreenArea(target));
}

long jpopupmenu_popup_aboverect(t_jpopupmenu *menu, long defitem, const rect *r)
{
    return r ? popup_aboverect(menu, defitem, r->x, r->y, r->width) : 0;
}

long jpopupmenu_popup_nearbox(t_jpopupmenu *menu, object *box, object *view, long defitem)
{
    rect r{};
    long sx = 0, sy = 0;
    if (!menu || !box || patcher_model_hooks().box_rect_for_view(box, view, &r) != 0 ||
        !jmouse_canvas_to_screen(view, r.x, r.y, &sx, &sy))
        return 0;
    const juce::Rectangle<int> target(int(sx), int(sy), static_cast<int>(r.width),
                                      static_cast<int>(r.height));
    Options o = base_options(defitem).withTargetScreenArea(target);
    if (menu->lookandfeel->menuStyle == 2 && defitem > 0) o = o.withInitiallySelectedItem(int(defitem));
    return show(menu, o);
}

long jpopupmenu_popup_abovebox(t_jpopupmenu *menu, object *box, object *view, double offset, long defitem)
{
    rect r{};
    long sx = 0, sy = 0;
    if (!menu || !box || patcher_model_hooks().box_rect_for_view(box, view, &r) != 0 ||
        !jmouse_canvas_to_screen(view, r.x + offset, r.y, &sx, &sy))
        return 0;
    return popup_aboverect(menu, defitem, double(sx) + offset, double(sy), 1);
}

long jpopupmenu_popup_leftofpt(t_jpopupmenu *menu, long defitem, long compact, double x, double y)
{
    if (!menu) return 0;
    if (compact) {
        menu->lookandfeel->menuItemHeightFactor = 1.3;
        menu->lookandfeel->menuLeftMargin = 5;
    }
    const Options at = base_options(defitem).withTargetScreenArea(
        juce::Rectangle<int>(round_coordinate(x), round_coordinate(y), 1, 1));
    const juce::Rectangle<int> size = jpopupmenu_measure(menu->menu, *menu->lookandfeel, at);
    const int w = size.getWidth(), h = size.getHeight();
    const juce::Rectangle<int> target(round_coordinate(x - w), round_coordinate(y - h / 2 - 15), w / 2, 15);
    return show(menu, base_options(defitem).withTargetScreenArea(target));
}

// The toolkit places a menu under its target (or over it when there is more room
// there); a target just above the wanted top edge, or just below the wanted bottom
// edge, gives the centred place.
long jpopupmenu_popup_centered(t_jpopupmenu *menu, long defitem, double x, double y)
{
    if (!menu) return 0;
    const juce::Point<int> centre(round_coordinate(x), round_coordinate(y));
    const Options at = base_options(defitem).withTargetScreenArea({centre.x, centre.y, 1, 1});
    const juce::Rectangle<int> size = jpopupmenu_measure(menu->menu, *menu->lookandfeel, at);
    const juce::Rectangle<int> area = parent_area(centre);
    const int w = size.getWidth(), h = size.getHeight();
    const int left = centre.x - w / 2;
    const int top = juce::jmax(area.getY() + 1, juce::jmin(area.getBottom() - (h + 6), centre.y - h / 2));
    const int below = area.getBottom() - top, above = top - 1 - area.getY();
    const bool downwards = h < below - 30 || below >= above;
    const Options o = downwards ? base_options(defitem).withTargetScreenArea({left, top - 1, 1, 1})
                                : base_options(defitem)
                                      .withTargetScreenArea({left, top + h, 1, 1})
                                      .withPreferredPopupDirection(Options::PopupDirection::upwards);
    return show(menu, o);
}
