// "projectsave": the owner of a frame's save-by-name overlay that duplicates a project.
// The overlay proposes the first "<name> Copy", "<name> Copy 1", ... that names no
// folder in the project's default folder; return clones the project there under the
// typed name, and the result text says whether the copy was made.
#include "projects/projectsave.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "patcher/view/patcher_frame.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jcommand.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

struct ProjectSave {
    object ob;
    object *owner;
    symbol *command;
    object *project;
    long duplicated;  // the last return made a copy
};

ruvclass *s_class = nullptr;
int64_t s_disappear_time = 0;
char s_text[256];

constexpr int64_t kRepeatGuardMs = 1000;

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

short default_folder(ProjectSave *x)
{
    return static_cast<short>(
        reinterpret_cast<intptr_t>(object_method(x->project, gensym("getdefaultpath"))));
}

// "<base> Copy<suffix>" in the shared buffer. A long name gives up its end, never
// the suffix, and is cut before a character, not inside one: every candidate differs.
void compose(const char *base, const char *suffix)
{
    const size_t room = sizeof s_text - 1 - std::strlen(" Copy") - std::strlen(suffix);
    size_t length = std::strlen(base);
    if (length > room) {
        length = room;
        while (length > 0 && (static_cast<unsigned char>(base[length]) & 0xc0) == 0x80) --length;
    }
    std::snprintf(s_text, sizeof s_text, "%.*s Copy%s", static_cast<int>(length), base, suffix);
}

void ps_gettext(ProjectSave *x, char **out)
{
    if (!out) return;
    const short folder = default_folder(x);
    symbol *name = object_attr_getsym(x->project, gensym("name"));
    const char *base = name ? name->name : "";
    char suffix[32] = "";
    for (long n = 1;; n++) {
        compose(base, suffix);
        short found = 0;
        if (!folder || path_getpath(folder, s_text, &found) != 0) break;
        std::snprintf(suffix, sizeof suffix, " %ld", n);
    }
    *out = s_text;
}

void ps_getcmd(ProjectSave *x, symbol **out)
{
    if (out) *out = x->command;
}

void ps_getcount(ProjectSave *, long *out)
{
    if (out) *out = 1;
}

void ps_returnkey(ProjectSave *x, const char *name)
{
    const long folder = default_folder(x);
    auto *copy = static_cast<object *>(
        object_method(x->project, gensym("clone"), name ? name : "", reinterpret_cast<void *>(folder)));
    x->duplicated = copy ? 1 : 0;
    if (copy) object_free(copy);
}

void ps_focuslost(ProjectSave *, const char *) {}

void ps_editclicked(ProjectSave *) {}

// Only a copy that was made is reported as duplicated.
const char *ps_successstring(ProjectSave *x)
{
    return str_tr(x->duplicated ? "Project Duplicated!" : "Not duplicated");
}

const char *ps_descriptionstring(ProjectSave *)
{
    return str_tr("Duplicate Project");
}

void ps_disappeartime(ProjectSave *, void *t)
{
    s_disappear_time = static_cast<int64_t>(reinterpret_cast<intptr_t>(t));
}

void ps_cleanup(ProjectSave *x)
{
    if (x->command) jmenu_command_setstate(x->command, 0);
    if (x->owner && !object_isnogood(x->owner)) object_method(x->owner, gensym("commandupdate"));
    object_free(x);
}

void ps_notify(ProjectSave *, symbol *, symbol *, void *, void *) {}

}  // namespace

void projectsave_initclass(void)
{
    if (s_class) return;
    ruvclass *c = class_new("projectsave", nullptr, nullptr, sizeof(ProjectSave), nullptr, 0);
    if (!c) return;
    struct Row {
        const char *name;
        method fn;
    } const rows[] = {
        {"notify", M(ps_notify)},
        {"gettext", M(ps_gettext)},
        {"getcmd", M(ps_getcmd)},
        {"editclicked", M(ps_editclicked)},
        {"getcount", M(ps_getcount)},
        {"savebynamefocuslost", M(ps_focuslost)},
        {"savebynamereturnkey", M(ps_returnkey)},
        {"cleanup", M(ps_cleanup)},
        {"savebynamesuccessstring", M(ps_successstring)},
        {"savebynamedescriptionstring", M(ps_descriptionstring)},
        {"disappeartime", M(ps_disappeartime)},
    };
    for (const Row &r : rows) class_addmethod(c, r.fn, r.name, atomtype_cant, 0);
    class_register(gensym("nobox"), c);
    s_class = c;
}

object *projectsave_new(object *owner, PatcherFrameComponent *frame, symbol *command, project *p)
{
    if (juce::Time::currentTimeMillis() - s_disappear_time < kRepeatGuardMs) return nullptr;
    projectsave_initclass();
    auto *x = static_cast<ProjectSave *>(object_alloc(s_class));
    if (!x) return nullptr;
    x->owner = owner;
    x->command = command;
    x->project = reinterpret_cast<object *>(p);
    x->duplicated = 0;
    if (frame) frame->showSaveByName(&x->ob);
    return &x->ob;
}
