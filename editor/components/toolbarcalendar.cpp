// The calendar button of patcher toolbars and its control object, which reach the
// calendar only through the hooks it installs.
#include "editor/components/toolbarcalendar.h"

#include "patcher/view/patcher_toolbar_item.h"
#include "ruv/calendargrid.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/systime.h"

using namespace toolbarcontrol;

namespace {

// Passing through a plain void function type lets any signature be stored as a method. The
// signature is lost, so a call must use the function's real arguments.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// All hooks start null, and each use tests its pointer first, so the button also works with no
// calendar installed.
t_toolbarcalendar_hooks g_hooks{};
ruvclass *g_class = nullptr;

struct t_toolbarcalendar {
    t_toolbarcontrol c;
};

// Needs g_class, so toolbarcalendar_initclass() must have run before.
void *toolbarcalendar_new(symbol *, long argc, atom *argv)
{
    return newControl<t_toolbarcalendar>(g_class, argc, argv);
}

void toolbarcalendar_free(t_toolbarcalendar *) {}

void toolbarcalendar_createcomponent(t_toolbarcalendar *x, juce::Component **out)
{
    giveComponent<ToolbarCalendarComponent>(x, out);
}

void toolbarcalendar_notify(t_toolbarcalendar *, symbol *, symbol *, void *, void *) {}

// Answers the "clicked" message that the component's mouseDown() sends. Nothing happens without an
// item, an active view or a show hook.
void toolbarcalendar_clicked(t_toolbarcalendar *x)
{
    object *view = x->c.item ? x->c.item->getActivePatcherview() : nullptr;
    if (view && g_hooks.show) g_hooks.show(view);
}

}  // namespace

void toolbarcalendar_sethooks(const t_toolbarcalendar_hooks *hooks)
{
    // The struct is copied, so the caller's need not outlive the call; null removes all hooks.
    g_hooks = hooks ? *hooks : t_toolbarcalendar_hooks{};
}

void toolbarcalendar_initclass()
{
    ruvclass *c =
        makeClass("toolbarcalendar", M(toolbarcalendar_new), M(toolbarcalendar_free),
                  sizeof(t_toolbarcalendar), M(toolbarcalendar_notify), M(toolbarcalendar_createcomponent));
    class_addmethod(c, M(toolbarcalendar_clicked), "clicked", atomtype_cant, 0);
    g_class = registerClass(c);
}

// Draws the month as 2 by 3 pixel cells, one pixel apart, seven to a row. Six rows are always
// walked, as a 31-day month starting in column 6 needs 37 places.
void ToolbarCalendarComponent::paintMonth(juce::Graphics &g, int w, int h, long year, long month, long today,
                                          long firstweekday, juce::Colour base, juce::Colour todayColour)
{
    long weekday = 0, prev = 0, days = 0;
    calendargrid_firstdayofmonth(year, month, &weekday, &prev, &days);
    const long first = calendargrid_firstcolumn(weekday, firstweekday);
    const int ox = w / 2 - 10, oy = h / 2 - 9;
    long day = 1;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 7; ++c) {
            // Skipped places do not advance the day. With first 3, days 1 to 4 fill columns 3 to 6
            // and day 5 opens the next row.
            if ((r == 0 && c < first) || day > days) continue;
            g.setColour(day == today ? todayColour : base);
            g.fillRect(ox + 3 * c, oy + 4 * r, 2, 3);
            ++day;
        }
}

void ToolbarCalendarComponent::paint(juce::Graphics &g)
{
    t_datetime now{};
    systime_datetime(&now);
    juce::Colour on = juce::Colours::black, off = juce::Colours::grey;
    getEnabledColors(on, off);
    object *view = getActivePatcherview();
    // The enabled colour is used only while the hook reports the calendar showing for the active
    // view.
    const juce::Colour base = view && g_hooks.isshowing && g_hooks.isshowing(view) ? on : off;
    juce::Colour todayColour = base.withAlpha(0.8f);
    if (isToolbarActive() && g_hooks.todaystate) {
        // States other than 1 and 2 keep the month's own colour at 80 percent opacity for today.
        const long state = g_hooks.todaystate();
        if (state == 1) todayColour = themeColour("lesson_step_circle", todayColour);
        if (state == 2) todayColour = themeColour("calendar_success", todayColour);
    }
    paintMonth(g, getWidth(), getHeight(), now.year, now.month, now.day, sysdateformat_getfirstweekday(),
               base, todayColour);
}

void ToolbarCalendarComponent::mouseDown(const juce::MouseEvent &e)
{
    if (checkEditClick(e) || e.mods.isAltDown()) return;
    object_method(getOwner(), gensym("clicked"));
    // The click may have shown the calendar, which changes the base colour.
    repaint();
}
