// The small marks a patcher view paints over toolbar icons: a round badge in a named
// interface colour (the console has rows not seen yet, red when one is an error) and
// a thin progress bar along the icon's foot.
#include <cstdint>

#include "patcher/view/patcher_frame.h"
#include "patcher/view/patcherview_command_table.h"
#include "ruv/attr.h"
#include "ruv/color.h"
#include "ruv/dispatch.h"
#include "ruv/jcolor.h"
#include "ruv/jgraphics.h"
#include "ruv/object.h"
#include "ruv/patcherview.h"
#include "ruv/symbol.h"
#include "ruv/translation.h"

namespace {

// Draws with colours looked up by name, falling back to fixed ones when a name is null or the
// lookup fails. The view's paintovericon method decides whether an icon gets a badge, asking the
// root view's frame, window and drawer whether the sidebar tab is already showing, and then calls
// the same badge function that other code can call. Both drawing functions scale their positions
// from the icon's size and do nothing without a graphics context.
jrgba named_colour(symbol *name, jrgba fallback)
{
    jrgba on = fallback, off = fallback;
    if (!name || jcolor_getcolor(name, &on, &off) != 0) return fallback;
    return on;
}

// Falls back to the view itself when the answer is not a patcher view, so callers get a view
// either way.
patcherview *root_of(patcherview *x)
{
    object *root = nullptr;
    object_method(x, gensym("rootpatcherview"), &root);
    patcherview *r = patcherview_cast(root);
    return r ? r : x;
}

// Whether the window can show the sidebar tab, and whether the tab shows now.
bool sidebar_tab_available(patcherview *x, const char *tab, bool &showing)
{
    showing = false;
    patcherview *root = root_of(x);
    PatcherFrameComponent *frame = nullptr;
    object_method(root, gensym("getframecomponent"), &frame);
    if (!frame) return false;
    object *window = nullptr;
    object_method(root, gensym("getwind"), &window);
    // Only a window that has the attribute and answers 0 is ruled out; one without the attribute
    // still counts as able to show the tab.
    if (window && object_attr_get(window, gensym("hasgrow")) && !object_attr_getlong(window, gensym("hasgrow")))
        return false;
    object *drawer = root->drawercontroller;
    // The active view's name is compared with the translated tab name, so the caller passes the
    // untranslated one.
    if (frame->isDrawerOpen() && drawer && !object_isnogood(drawer) &&
        object_attr_getsym(drawer, gensym("activeviewname")) == gensym_tr(tab))
        showing = true;
    return true;
}

void paintovericon(patcherview *x, symbol *command, long flag, long, t_jgraphics *g, long width, long height)
{
    if (!flag || !command || !g) return;
    if (command == gensym("openruvwindowsidebar")) {
        bool showing = false;
        // The order of the tests matters: sidebar_tab_available fills showing, which the last test
        // then reads.
        if (x->consolenew && sidebar_tab_available(x, "Ruv", showing) && !showing)
            patcherview_drawbadge(nullptr, nullptr, g, width, height,
                                  gensym(x->consoleerror ? "toolbar_badge" : "toolbar_enabled_off"));
    }
}

}  // namespace

void patcherview_drawbadge(void *, void *, t_jgraphics *g, long width, long height, symbol *colorname)
{
    if (!g) return;
    const double w = static_cast<double>(width), h = static_cast<double>(height);
    // Width and height both come from the icon's width, which keeps the badge round on an icon
    // that is not square. At 100 by 50 it is 33 across, starting at 60, 5.
    jgraphics_ellipse(g, 0.6 * w, 0.1 * h, 0.33 * w, 0.33 * w);
    const jrgba fill = named_colour(colorname, jrgba{1, 0, 0, 1});
    jgraphics_set_source_jrgba(g, &fill);
    // Preserving the path lets the stroke below outline the same ellipse.
    jgraphics_fill_preserve(g);
    const jrgba outline = named_colour(gensym("toolbar_background_active"), jrgba{1, 1, 1, 1});
    jgraphics_set_source_jrgba(g, &outline);
    jgraphics_set_line_width(g, 1);
    jgraphics_stroke(g);
}

void patcherview_drawprogress(void *, void *, t_jgraphics *g, long width, long height, double percent,
                              symbol *colorname)
{
    if (!g) return;
    jrgba bar{0, 1, 1, 1}, track{135 / 255.0, 206 / 255.0, 235 / 255.0, 1};
    if (colorname) {
        bar = named_colour(colorname, bar);
        // The track is derived from the bar's colour, so it must be computed after the lookup.
        track = jgraphics_jrgba_brighter(&bar, 0.4);
    }
    const double w = static_cast<double>(width), h = static_cast<double>(height);
    jgraphics_rectangle_rounded(g, 0.1 * w, 0.725 * h, 0.8 * w, 4, 4, 4);
    jgraphics_set_source_rgba(g, track.red, track.green, track.blue, 0.8);
    jgraphics_fill(g);
    // Painted over the track from the same left edge. With a width of 100 and 50 percent, the
    // track is 80 wide and the bar 40; 100 percent covers the track exactly.
    jgraphics_rectangle_rounded(g, 0.1 * w, 0.725 * h, 0.8 * w * percent / 100.0, 4, 4, 4);
    jgraphics_set_source_rgba(g, bar.red, bar.green, bar.blue, 0.9);
    jgraphics_fill(g);
}

void patcherview_register_badge_methods(ruvclass *c)
{
    class_addmethod(c, M(paintovericon), "paintovericon", atomtype_cant, 0);
}
