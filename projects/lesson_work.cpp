// Showing a lesson: its start patcher opens as an untitled work patcher with the lesson
// window in the work view's side drawer, and the opening goes into the activity
// calendar. The lesson follows its work patcher so that it never keeps a patcher that
// is gone, and a lesson the catalogue gave up while it was in use lives on until its
// work patcher closes. Lesson documents open through the loader and the application
// object's "openlesson".
#include <cstdio>

#include "project_internal.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/jmouse.h"
#include "ruv/jpatcher_api.h"
#include "ruv/lesson.h"
#include "ruv/linklist.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysservices.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

using project_detail::S;

namespace {

// Lessons opened from a file outside the catalogue, and lessons the catalogue gave up
// while their work patcher was open: kept until quit or until that patcher closes.
linklist *g_kept = nullptr;

rect work_area()
{
    rect area{};
    jmonitor_getdisplayrect(1, 0, &area);
    return area;
}

void keep(lesson *x)
{
    if (!g_kept) {
        g_kept = linklist_new();
        quittask_install(
            [](void *) {
                linklist *kept = g_kept;
                g_kept = nullptr;
                if (kept) object_free(kept);
            },
            nullptr);
    }
    if (linklist_objptr2index(g_kept, x) < 0) linklist_append(g_kept, x);
}

void free_orphan(lesson *x, symbol *, long, atom *)
{
    if (g_kept && linklist_objptr2index(g_kept, x) >= 0)
        linklist_deleteobject(g_kept, x);  // the list frees what it deletes
    else
        object_free(x);
}

// The nine placeholders "#1" ... "#9", so the document's own stay as they are.
void placeholder_args(atom *args)
{
    for (int i = 0; i < 9; ++i) {
        char text[4];
        std::snprintf(text, sizeof text, "#%d", i + 1);
        atom_setsym(args + i, S(text));
    }
}

object *make_window(lesson *x, object *view)
{
    if (!class_findbyname(S("nobox"), S("lessonwindow"))) return nullptr;
    return static_cast<object *>(object_new(S("nobox"), S("lessonwindow"), x, view));
}

}  // namespace

// The lesson's own watch on its work patcher: whoever else follows it, the lesson never
// keeps a patcher that is gone.
void lesson_notify(lesson *x, symbol *, symbol *msg, void *sender, void *)
{
    if (msg != S("free") || !sender || sender != x->workpatcher) return;
    x->workpatcher = nullptr;
    x->workview = nullptr;
    x->lessonwindow = nullptr;
    object_notify(lesson_getheadmaster(), S("lesson_status_changed"), x);
    // Others told of the same freeing may still read the lesson.
    if (x->orphaned) defer_low(x, reinterpret_cast<method>(free_orphan), nullptr, 0, nullptr);
}

void lesson_keep(lesson *x)
{
    if (x) keep(x);
}

lesson *lesson_inuse(lesson *x)
{
    if (!x || !g_kept || x->orphaned) return nullptr;
    for (long i = 0; i < linklist_getsize(g_kept); ++i) {
        auto *kept = static_cast<lesson *>(linklist_getindex(g_kept, i));
        if (kept != x && kept->orphaned && kept->workpatcher && kept->path == x->path &&
            kept->filename == x->filename)
            return kept;
    }
    return nullptr;
}

void lesson_show(lesson *x)
{
    if (!x) return;
    // The same lesson's work patcher from before a catalogue rebuild is this one's.
    if (lesson *open = lesson_inuse(x)) x = open;
    if (x->workpatcher) {
        object_method(x->workpatcher, S("vis"));
        return;
    }
    lesson_addevent(x, 0);
    lesson_makeworkpatcher(x);
}

void lesson_makeuntitled(lesson *x, object *patcher)
{
    if (!x || !patcher) return;
    atom empty;
    atom_setsym(&empty, S(""));
    typedmess(patcher, S("filename"), 1, &empty);
    char name[512];
    std::snprintf(name, sizeof name, "%s %s", str_tr("lesson"), x->title ? x->title->name : "");
    object_attr_setsym(patcher, S("name"), S(name));
    object_attr_setlong(patcher, S("dirty"), 0);
    object_attr_setlong(patcher, S("locked"), 0);
    const rect area = work_area();
    double defrect[4] = {0, 0, area.width - 64, area.height - 64};
    object_attr_setdouble_array(patcher, S("defrect"), 4, defrect);
    atom item;
    atom_setsym(&item, S("audiomute"));
    typedmess(patcher, S("includetoolbaritem"), 1, &item);
}

void lesson_makeworkpatcher(lesson *x)
{
    if (!x || !x->startpatcher || x->startpatcher == S("")) return;
    atom args[9];
    placeholder_args(args);
    auto *patcher = static_cast<object *>(nameload(x->startpatcher->name, 9, args, 0));
    if (!patcher) return;
    object_attr_setsym(patcher, S("lesson"), x->filename);
    lesson_makeuntitled(x, patcher);
    object_method(patcher, S("vis"));
    object_attach_byptr_register(x, patcher, S("nobox"));
    x->workpatcher = patcher;
    object *view = jpatcher_get_firstview(patcher);
    if (!view) return;
    x->workview = view;
    x->lessonwindow = make_window(x, view);
    rect r{};
    patcherview_get_rect(view, &r);
    long width = 0, drawer = 0;
    lesson_drawersize(x, static_cast<long>(work_area().width), static_cast<long>(r.width), &width, &drawer);
    if (width != static_cast<long>(r.width)) {
        r.width = static_cast<double>(width);
        patcherview_set_rect(view, &r);
    }
    object_attr_setlong(view, S("drawerwidth"), drawer);
    if (x->lessonwindow) {
        atom a;
        atom_setobj(&a, object_attr_getobj(x->lessonwindow, S("view")));
        typedmess(view, S("opendrawerwithpatcherview"), 1, &a);
    }
}

long ruv_openlesson(long argc, atom *argv)
{
    if (argc < 1 || !argv || atom_gettype(argv) != atomtype_sym || !atom_getsym(argv)) return 0;
    char name[MAX_PATH_CHARS];
    std::snprintf(name, sizeof name, "%s", atom_getsym(argv)->name);
    short path = 0;
    long type = 0;
    if (locatefile_extended(name, &path, &type, nullptr, 0) != 0) return 0;
    if (lesson *x = lesson_open(name, path, 1)) keep(x);
    return 0;
}

void *lesson_opener(const char *name, short path, long, long, atom *, long)
{
    lesson *x = lesson_open(name, path, 1);
    if (x) keep(x);
    return x;
}
