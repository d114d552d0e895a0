// The "calendargrid" box: a month of the activity calendar as a 7 x 6 grid under a
// header with the month's name and arrows to the months before and after. It knows
// nothing of the calendar itself: its model tells the state of each day and makes the
// menu of a day's events, so the same box serves any owner that answers those two.
#include "ruv/calendargrid.h"

#include <cstdio>
#include <iterator>

#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "objects/ui/boxface.h"
#include "ruv/attr.h"
#include "ruv/dispatch.h"
#include "ruv/jcolor.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpopupmenu.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/systime.h"
#include "ruv/translation.h"

namespace {

using ruv::internals::as_method;

// The earliest month the grid goes back to.
constexpr long kFirstYear = 2009;
// The header text is laid out as if this wide, so the arrows keep their places
// whatever the month's name.
constexpr double kHeaderTextWidth = 105;

// The year and month shown drive everything: calendargrid_getstate turns a cell into a day of that
// month, paint draws the 42 answers, and a mouse press asks the same function which day was hit. A
// mouse release on an arrow changes the month.
struct CalendarGrid {
    jbox b;
    long year, month;            // shown
    long todayyear, todaymonth;  // when the box was made
    long selected;               // cell, -1 for none
    rect prev, next;             // the arrows, as last painted
    // Null until the owner sets the "model" attribute. It is sent "getdaystate", "calendarmenu"
    // and "menuresult"; without it no day has a state and no menu opens.
    object *model;
    char firstweekday;  // 1 Sunday, 2 Monday
    // Set when a day's menu has closed, so that the next mouse-up repaints without the selection.
    char menushown;
    // Derived from the month shown by update_arrows, which must run after each change of it.
    char prevenabled, nextenabled;
    double color[4], elementcolor[4], bgcolor[4];
};

#define CG_FIELD(f) static_cast<long>(offsetof(CalendarGrid, f))

const boxface::Attr kAttrs[] = {
    {"color", "float64", 4, CG_FIELD(color), "0.4 0.6 0.9 1.", "rgba", "Event 1 Color"},
    {"elementcolor", "float64", 4, CG_FIELD(elementcolor), "0.3 0.8 0.4 1.", "rgba", "Event 2 Color"},
    {"bgcolor", "float64", 4, CG_FIELD(bgcolor), "1. 1. 1. 1.", "rgba", "Background Color"},
};

ruvclass *g_class = nullptr;

// 2024 and 2000 are leap years, 1900 is not.
bool leap(long year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 or more: 0 would index before the table.
long days_in(long year, long month)
{
    static const long days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leap(year) ? 29 : days[(month - 1) % 12];
}

// Sakamoto's rule: 0 Sunday ... 6 Saturday.
long weekday(long year, long month, long day)
{
    static const long t[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count as the end of the year before, which puts the leap day last. For
    // 1 February 2024 the year becomes 2023, the sum is 2023 + 505 - 20 + 5 + 3 + 1 = 2517, and
    // 2517 % 7 = 4, a Thursday.
    if (month < 3) year -= 1;
    return (year + year / 4 - year / 100 + year / 400 + t[month - 1] + day) % 7;
}

jrgba named(const char *name)
{
    // Opaque black to start with, so the colour is defined even if the lookup leaves it alone.
    jrgba c{0, 0, 0, 1};
    jcolor_getcolor(gensym(name), &c, nullptr);
    return c;
}

void redraw(CalendarGrid *x)
{
    jbox_redraw(&x->b);
}

// Made for steps of 1 or -1: the wrap sets month 12 or 1 outright and moves one year, so January
// 2024 less one is December 2023, but a longer step across a year's end would land on the wrong
// month.
void step_month(CalendarGrid *x, long by)
{
    x->month += by;
    if (x->month < 1) {
        x->month = 12;
        --x->year;
    } else if (x->month > 12) {
        x->month = 1;
        ++x->year;
    }
}

// Keeps the grid between January of kFirstYear and the month in which the box was made; at either
// end that side's arrow goes dead for both the painting and the mouse.
void update_arrows(CalendarGrid *x)
{
    x->prevenabled = (x->year > kFirstYear || (x->year == kFirstYear && x->month > 1)) ? 1 : 0;
    x->nextenabled =
        (x->year < x->todayyear || (x->year == x->todayyear && x->month < x->todaymonth)) ? 1 : 0;
}

void fill_triangle(t_jgraphics *g, const rect &r, bool left, const jrgba &c)
{
    jgraphics_set_source_jrgba(g, &c);
    if (left) {
        jgraphics_move_to(g, r.x, r.y + r.height / 2);
        jgraphics_line_to(g, r.x + r.width, r.y);
        jgraphics_line_to(g, r.x + r.width, r.y + r.height);
    } else {
        jgraphics_move_to(g, r.x + r.width, r.y + r.height / 2);
        jgraphics_line_to(g, r.x, r.y);
        jgraphics_line_to(g, r.x, r.y + r.height);
    }
    jgraphics_close_path(g);
    jgraphics_fill(g);
}

// Stores the arrows' places as well as painting them, because calendargrid_mouseup tests against
// the stored rectangles. In a box 200 wide gx is 47.5, so the left arrow spans 25.5 to 31.5 and
// the right one 166.5 to 172.5.
void draw_arrows(CalendarGrid *x, t_jgraphics *g, double w, double ch, double th)
{
    const double gx = w / 2 - kHeaderTextWidth / 2, gy = ch / 2 - th / 2;
    x->prev = rect{gx - 22, gy + 3, 6, th - 6};
    x->next = rect{gx + kHeaderTextWidth + 14, gy + 3, 6, th - 6};
    update_arrows(x);
    const jrgba on = named("toolbar_enabled_off"), off = named("toolbar_disabled_active");
    fill_triangle(g, x->prev, true, x->prevenabled ? on : off);
    fill_triangle(g, x->next, false, x->nextenabled ? on : off);
}

void draw_centred(t_jgraphics *g, t_jfont *f, const char *text, const rect &r, const jrgba &c)
{
    boxface::draw_text(g, f, text, r, JGRAPHICS_TEXT_JUSTIFICATION_CENTERED, c);
}

// Paints from back to front: background, grid lines, the header over the top line, then the title,
// arrows and days.
void calendargrid_paint(CalendarGrid *x, object *view)
{
    t_jgraphics *g = nullptr;
    rect r{};
    if (!boxface::face(&x->b.ob, view, &g, &r)) return;
    // Seven rows: the header takes the first, the weeks the other six.
    const double w = r.width, h = r.height, cw = w / 7, ch = h / 7;
    const jrgba bg = named("browser_background"), lines = named("toolbar_enabled_off");
    jgraphics_set_source_jrgba(g, &bg);
    jgraphics_rectangle(g, 0, 0, w, h);
    jgraphics_fill(g);

    jgraphics_set_source_jrgba(g, &lines);
    jgraphics_set_line_width(g, 1);
    // Both sets of lines go into one path that is stroked once. The right and bottom edges get no
    // line of their own.
    for (int k = 0; k <= 6; ++k) {
        jgraphics_move_to(g, k * cw, ch);
        jgraphics_line_to(g, k * cw, h);
        jgraphics_move_to(g, 0, k * ch);
        jgraphics_line_to(g, w, k * ch);
    }
    jgraphics_stroke(g);

    const jrgba header = named("inspector_header_background"), headerline = named("inspector_headerline");
    jgraphics_set_source_jrgba(g, &header);
    jgraphics_rectangle(g, 0, 0, w, ch);
    jgraphics_fill(g);
    jgraphics_set_source_jrgba(g, &headerline);
    jgraphics_rectangle(g, 0, 0, w, 1);
    jgraphics_fill(g);

    static const char *const kMonths[] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
    char title[64];
    std::snprintf(title, sizeof title, "%s %ld", str_tr(kMonths[(x->month - 1) % 12]), x->year);
    const jrgba text = named("ruvwindow_posttext"), othertext = named("toolbar_disabled_active");
    t_jfont *titlefont = boxface::font(jbox_fontname(&x->b), 14, 0);
    double tw = 0, th = 0;
    // The height is what matters here: draw_arrows sizes and centres the arrows by it.
    jfont_text_measure(titlefont, title, &tw, &th);
    draw_centred(g, titlefont, title, rect{0, 0, w, ch}, text);
    jfont_destroy(titlefont);
    draw_arrows(x, g, w, ch, th);

    t_jfont *plain = boxface::font(jbox_fontname(&x->b), 12, 0),
            *bold = boxface::font(jbox_fontname(&x->b), 12, 1);
    const jrgba selected = named("inspector_selectedrow"), success = named("calendar_success"),
                activity = named("calendar_activity");
    // Six weeks are needed: a month can start in the last column, and 6 leading cells plus 31 days
    // make 37, more than five rows hold.
    for (long i = 0; i < 42; ++i) {
        long day = 0, state = 0, today = 0, inmonth = 0;
        calendargrid_getstate(&x->b.ob, i, &day, &state, &today, &inmonth);
        const double cx = static_cast<double>(i % 7) * cw, cy = ch + static_cast<double>(i / 7) * ch;
        if (state) {
            // The selection wins over the day's state; of the states, 2 has its own colour and the
            // other non-zero ones share another.
            const jrgba &fill = i == x->selected ? selected : state == 2 ? success : activity;
            jgraphics_set_source_jrgba(g, &fill);
            jgraphics_rectangle(g, cx + 0.5, cy + 0.5, cw - 1, cw - 1);
            jgraphics_fill(g);
            jgraphics_set_source_jrgba(g, &lines);
            // A small triangle pointing down below the number, marking a day with a state, the
            // kind a click can open a menu for.
            jgraphics_move_to(g, cx + 0.4 * cw, cy + 0.75 * cw);
            jgraphics_line_to(g, cx + 0.6 * cw, cy + 0.75 * cw);
            jgraphics_line_to(g, cx + 0.5 * cw, cy + 0.85 * cw);
            jgraphics_close_path(g);
            jgraphics_fill(g);
        }
        char number[16];
        std::snprintf(number, sizeof number, "%ld", day);
        draw_centred(g, state ? bold : plain, number, rect{cx, cy, cw, cw}, inmonth ? text : othertext);
        if (today) {
            jgraphics_set_source_jrgba(g, &lines);
            jgraphics_set_line_width(g, 2);
            jgraphics_rectangle(g, cx + 1, cy + 1, cw - 2, cw - 2);
            jgraphics_stroke(g);
        }
    }
    jfont_destroy(plain);
    jfont_destroy(bold);
}

// Opens the menu of the day under the pointer. The header row is left to calendargrid_mouseup, and
// days with no state or outside the month do nothing.
void calendargrid_mousedown(CalendarGrid *x, object *view, double px, double py, long)
{
    rect r = boxface::local_rect(&x->b.ob, view);
    const double cw = r.width / 7, ch = r.height / 7;
    // A box with no width or height would divide by zero below.
    if (cw <= 0 || ch <= 0) return;
    const long row = static_cast<long>(py / ch), column = static_cast<long>(px / cw);
    if (row < 1 || row > 6 || column < 0 || column > 6) return;
    // Row 1 is the first week, hence the 7 taken off: row 3, column 2 is cell 16.
    const long cell = row * 7 + column - 7;
    long day = 0, state = 0, today = 0, inmonth = 0;
    calendargrid_getstate(&x->b.ob, cell, &day, &state, &today, &inmonth);
    if (!state || !inmonth || !x->model) return;
    t_datetime date{
        static_cast<int32_t>(x->year), static_cast<int32_t>(x->month), static_cast<int32_t>(day), 0, 0, 0, 0};
    t_jpopupmenu *menu = nullptr;
    // The model makes the menu and hands it back through the pointer; null means there is none to
    // show. From here on this function owns it and destroys it below.
    object_method(x->model, gensym("calendarmenu"), &date, &menu);
    if (!menu) return;
    rect box{};
    jbox_get_rect_for_view(&x->b.ob, view, &box);
    long sx = 0, sy = 0;
    if (view) patcherview_canvas_to_screen(view, box.x, box.y, &sx, &sy);
    const rect screen{sx + column * cw, sy + row * ch, cw, ch};
    // Marked and repainted before the popup opens, so that the day shows as selected while the
    // user chooses.
    x->selected = cell;
    redraw(x);
    const long chosen = jpopupmenu_popup_belowrect(menu, 0, &screen);
    // Zero or less means nothing was chosen. The menu is destroyed after this call, so it still
    // exists while the model handles the choice.
    if (chosen > 0) object_method(x->model, gensym("menuresult"), reinterpret_cast<void *>(chosen));
    jpopupmenu_destroy(menu);
    // No repaint here: `menushown` leaves that to the mouse-up.
    x->selected = -1;
    x->menushown = 1;
}

// Widens the target by 4 on each side, so an arrow 6 wide answers over a width of 14.
bool near(const rect &r, double px, double py)
{
    return px >= r.x - 4 && px <= r.x + r.width + 4 && py >= r.y - 4 && py <= r.y + r.height + 4;
}

void calendargrid_mouseup(CalendarGrid *x, object *, double px, double py, long)
{
    if (x->prevenabled && near(x->prev, px, py)) {
        step_month(x, -1);
        update_arrows(x);
        redraw(x);
    }
    if (x->nextenabled && near(x->next, px, py)) {
        step_month(x, 1);
        update_arrows(x);
        redraw(x);
        return;
    }
    if (x->menushown) {
        x->menushown = 0;
        redraw(x);
    }
}

// Registered as the class's "notify" so that notifications end here, with nothing passed to
// jbox_notify.
void calendargrid_notify(CalendarGrid *, symbol *, symbol *, void *, void *) {}

void *calendargrid_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<CalendarGrid *>(object_alloc(g_class));
    if (!x) return nullptr;
    if (!boxface::open_box(&x->b, argc, argv)) {
        object_free(x);
        return nullptr;
    }
    t_datetime now{};
    systime_datetime(&now);
    // The month of creation is both the one shown first and the latest one the grid will go to, so
    // the forward arrow starts disabled.
    x->year = x->todayyear = now.year;
    x->month = x->todaymonth = now.month;
    x->selected = -1;
    x->prev = x->next = rect{};
    x->model = nullptr;
    // Any answer but 2 counts as a week starting on Sunday.
    x->firstweekday = static_cast<char>(sysdateformat_getfirstweekday() == 2 ? 2 : 1);
    x->menushown = 0;
    update_arrows(x);
    boxface::close_box(&x->b, kAttrs, argc, argv);
    return x;
}

void calendargrid_free(CalendarGrid *x)
{
    jbox_free(&x->b);
}

const boxface::Method kMethods[] = {
    {"paint", as_method(calendargrid_paint), atomtype_cant},
    {"mousedown", as_method(calendargrid_mousedown), atomtype_cant},
    {"mouseup", as_method(calendargrid_mouseup), atomtype_cant},
    {"notify", as_method(calendargrid_notify), atomtype_cant},
};

void make_class()
{
    ruvclass *c = boxface::new_class("calendargrid", as_method(calendargrid_new),
                                     as_method(calendargrid_free), sizeof(CalendarGrid), 0, kMethods, kAttrs);
    if (!c) return;
    // Added apart from kAttrs because it has no default text: close_box does not touch it, and it
    // stays null until set.
    class_addattr(c, attr_offset_new("model", gensym("object"), 0, nullptr, nullptr, CG_FIELD(model)));
    boxface::register_class(c, "0. 0. 200. 200.");
    g_class = c;
}

}  // namespace

// For February 2024 this gives 4 (Thursday), 31 and 29. A month outside 1 to 12 is taken as
// January, and null outputs are skipped.
void calendargrid_firstdayofmonth(long year, long month, long *firstweekday, long *prevdays, long *days)
{
    if (month < 1 || month > 12) month = 1;
    if (firstweekday) *firstweekday = weekday(year, month, 1);
    // December is written out because days_in cannot take month 0.
    if (prevdays) *prevdays = month == 1 ? 31 : days_in(year, month - 1);
    if (days) *days = days_in(year, month);
}

// Turns a weekday counted from Sunday into a grid column. When weeks start on Monday, Sunday (0)
// goes to column 6 and Thursday (4) to column 3.
long calendargrid_firstcolumn(long weekday, long firstweekday)
{
    if (firstweekday != 2) return weekday;
    return weekday == 0 ? 6 : weekday - 1;
}

// The one mapping from cell to day, shared by paint and the mouse. February 2024 with Monday first
// starts in column 3: cell 0 is 29 January, cell 3 is the 1st, cell 31 the 29th and cell 32 is 1
// March. A null grid or a cell outside 0 to 41 answers zeros.
void calendargrid_getstate(object *grid, long cell, long *day, long *state, long *today, long *inmonth)
{
    long d = 0, s = 0, t = 0, in = 0;
    auto *x = reinterpret_cast<CalendarGrid *>(grid);
    if (x && cell >= 0 && cell < 42) {
        long first = 0, prev = 0, days = 0;
        calendargrid_firstdayofmonth(x->year, x->month, &first, &prev, &days);
        const long f = calendargrid_firstcolumn(first, x->firstweekday);
        long year = x->year, month = x->month;
        if (cell < f) {
            d = cell + 1 - f + prev;
            // The neighbouring month is worked out too, so that today is recognised when it falls
            // among the leading or trailing days.
            if (--month < 1) month = 12, --year;
        } else if (cell < f + days) {
            d = cell - f + 1;
            in = 1;
        } else {
            d = cell - f + 1 - days;
            if (++month > 12) month = 1, ++year;
        }
        // Read afresh at each call, so the mark for today moves on at midnight while the box stays
        // open.
        t_datetime now{};
        systime_datetime(&now);
        t = now.year == year && now.month == month && now.day == d ? 1 : 0;
        // The model is asked about days of the month shown and writes its answer into `s`; other
        // days keep state 0.
        if (in && x->model)
            object_method(x->model, gensym("getdaystate"), reinterpret_cast<void *>(x->year),
                          reinterpret_cast<void *>(x->month), reinterpret_cast<void *>(d), &s);
    }
    if (day) *day = d;
    if (state) *state = s;
    if (today) *today = t;
    if (inmonth) *inmonth = in;
}

void calendargrid_initclass(void)
{
    DeferredMaker making(calendargrid_initclass);
    if (making.first() && !g_class) make_class();
}
