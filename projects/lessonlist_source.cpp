// What the lesson list box shows of a browser's filtered lessons: each row's texts,
// state, date and cover, installed into the box's source as the library loads.
#include "projects/lessonlist_source.h"

#include <cstdio>

#include "objects/ui/lessonlist.h"
#include "ruv/lesson.h"
#include "ruv/systime.h"

namespace {

// The row texts the box hands on; the next row's overwrite them.
char s_description[1024];
char s_date[512];

object *item(object *browser, long row, LessonListItem *out)
{
    lesson *x = lessonbrowser_filteredlesson(browser, row);
    if (!x) return nullptr;
    lessonlist_fillitem(x, out);
    return &x->ob;
}

void show(object *browser, long row)
{
    if (lesson *x = lessonbrowser_filteredlesson(browser, row)) lesson_show(x);
}

[[maybe_unused]] const bool g_installed = [] {
    LessonListSource &source = lessonlist_source();
    source.count = lessonbrowser_filteredcount;
    source.item = item;
    source.show = show;
    source.statecolor = lesson_colorforstate;
    return true;
}();

}  // namespace

void lessonlist_fillitem(lesson *x, LessonListItem *out)
{
    out->image = lessonbrowser_getimage(x);
    out->title = x->title ? x->title->name : "";
    const char *description = x->description ? x->description : "";
    if (x->estimatedtime != 0) {
        std::snprintf(s_description, sizeof s_description, "%s (%ld minutes)", description, x->estimatedtime);
        description = s_description;
    }
    out->description = description;
    t_datetime date{};
    long state = 0;
    s_date[0] = 0;
    if (lesson_status(x, &date, &state))
        sysdateformat_formatdatetime(&date, 0, nullptr, s_date, sizeof s_date);
    out->datetext = s_date;
    out->state = state;
    out->statetext = lesson_statetext(state);
    out->isnew = x->isnew;
}
