// "favoritesave": the owner of a frame's save-by-name overlay that saves the view's
// selection as a snippet, proposing names counted up per class ("snippet-toggle001").
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "editor/components/savebyname.h"
#include "ruv/snippet.h"
#include "patcher/view/patcher_frame.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jcommand.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/translation.h"

namespace {

struct FavoriteSave {
    object ob;
    object *view;
    symbol *command;
    long count;
    atom *selection;
    long snippetid;
    long saved;  // what the snippet store answered to the last save; 1 before any
};

ruvclass *s_class = nullptr;
// When the last overlay began to disappear, and the serial of the next proposed name.
int64_t s_disappear_time = 0;
long s_serial = 1;
char s_text[256];

constexpr int64_t kRepeatGuardMs = 1000;

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// The proposed name, cut to the buffer at a character boundary: a class name of any
// length never runs past it or leaves half a character at its end.
void propose_name(const char *classname)
{
    const int n = std::snprintf(s_text, sizeof s_text, "snippet-%s%.3ld", classname, s_serial);
    if (n < (int)sizeof s_text) return;
    // The last character, from its lead byte on: cut it off when it lost bytes.
    const size_t end = sizeof s_text - 1;
    size_t lead = end;
    while (lead > 0 && (static_cast<unsigned char>(s_text[lead - 1]) & 0xc0) == 0x80) --lead;
    if (lead == 0) return;
    const auto c = static_cast<unsigned char>(s_text[lead - 1]);
    const size_t length = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
    if (lead - 1 + length > end) s_text[lead - 1] = 0;
}

const char *first_classname(FavoriteSave *x)
{
    if (!x->selection || atom_gettype(x->selection) != atomtype_obj) return "";
    auto *first = static_cast<object *>(atom_getobj(x->selection));
    if (!first || object_isnogood(first)) return "";
    object *inner = jbox_get_object(first);
    symbol *name = object_classname(inner ? inner : first);
    return name && name->name ? name->name : "";
}

void fs_gettext(FavoriteSave *x, char **out)
{
    if (!out) return;
    propose_name(first_classname(x));
    *out = s_text;
}

void fs_getcmd(FavoriteSave *x, symbol **out)
{
    if (out) *out = x->command;
}

void fs_getcount(FavoriteSave *x, long *out)
{
    if (out) *out = x->count;
}

void fs_returnkey(FavoriteSave *x, const char *name)
{
    x->saved = patcherview_savesnippetwithname(x->view, name ? name : "", 0, &x->snippetid);
    ++s_serial;
}

void fs_focuslost(FavoriteSave *, const char *) {}

void fs_editclicked(FavoriteSave *x)
{
    if (x->snippetid != -1) snippet_showbrowserforid(x->snippetid);
}

// Only a save the store took is reported as saved.
const char *fs_successstring(FavoriteSave *x)
{
    return str_tr(x->saved == 0 ? "Snippet Saved!" : "Snippet not saved");
}

const char *fs_descriptionstring(FavoriteSave *)
{
    return str_tr("Save Snippet");
}

void fs_disappeartime(FavoriteSave *, void *t)
{
    s_disappear_time = (int64_t)(intptr_t)t;
}

void fs_cleanup(FavoriteSave *x)
{
    if (x->command) jmenu_command_setstate(x->command, 0);
    if (x->view && !object_isnogood(x->view)) object_method(x->view, gensym("commandupdate"));
    object_free(x);
}

void fs_notify(FavoriteSave *, symbol *, symbol *, void *, void *) {}

void fs_free(FavoriteSave *) {}

}  // namespace

void favoritesave_initclass(void)
{
    if (s_class) return;
    ruvclass *c = class_new("favoritesave", nullptr, M(fs_free), sizeof(FavoriteSave), nullptr, 0);
    if (!c) return;
    struct Row {
        const char *name;
        method fn;
    } const rows[] = {
        {"gettext", M(fs_gettext)},
        {"getcmd", M(fs_getcmd)},
        {"getcount", M(fs_getcount)},
        {"savebynamereturnkey", M(fs_returnkey)},
        {"savebynamefocuslost", M(fs_focuslost)},
        {"editclicked", M(fs_editclicked)},
        {"savebynamesuccessstring", M(fs_successstring)},
        {"savebynamedescriptionstring", M(fs_descriptionstring)},
        {"disappeartime", M(fs_disappeartime)},
        {"cleanup", M(fs_cleanup)},
        {"notify", M(fs_notify)},
    };
    for (const Row &r : rows) class_addmethod(c, r.fn, r.name, atomtype_cant, 0);
    class_register(gensym("nobox"), c);
    s_class = c;
}

object *favoritesave_new(object *view, PatcherFrameComponent *frame, symbol *command, long count,
                         atom *selection)
{
    if (juce::Time::currentTimeMillis() - s_disappear_time < kRepeatGuardMs) return nullptr;
    favoritesave_initclass();
    auto *x = static_cast<FavoriteSave *>(object_alloc(s_class));
    if (!x) return nullptr;
    x->view = view;
    x->command = command;
    x->count = count;
    x->selection = selection;
    x->snippetid = -1;
    x->saved = 1;
    if (frame) frame->showSaveByName(&x->ob);
    return &x->ob;
}
