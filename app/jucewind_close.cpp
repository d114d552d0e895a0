// Closing and saving through a window object: the close procedure with the save
// question (or the owner's own answer), closing the dirty windows of a document's
// subpatchers first, saving in place or through the save dialogue, and closing all
// windows, those with a close button first.
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "app/application.h"
#include "app/jucewind_internal.h"
#include "app/toplevelwindow.h"
#include "ruv/atom.h"
#include "ruv/dialogs.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/recentfiles.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/sysservices.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace jwind_impl {

namespace {

bool alive(object *o)
{
    return o && !object_isnogood(o);
}

bool nonempty(symbol *s)
{
    return s && s->name && *s->name;
}

// The document name the question shows.
std::string document_name(t_jwind *x)
{
    for (const char *attribute : {"filename", "name", "title"})
        if (symbol *s = owner_sym(x, attribute); nonempty(s)) return s->name;
    return {};
}

void set_owner_clean(t_jwind *x)
{
    if (alive(x->assoc)) object_attr_setchar(x->assoc, S("dirty"), 0);
}

// True when w shows this window's patcher or one of its subpatchers.
bool inside_document(t_jwind *w, object *patcher)
{
    if (!patcher || !alive(w->assoc)) return false;
    object *p = patcherview_get_patcher(w->assoc);
    for (int depth = 0; p && depth < 10000; ++depth) {
        if (p == patcher) return true;
        p = jpatcher_get_parentpatcher(p);
    }
    return false;
}

// The answer of a dialogue: 0 go on (document saved or not to be saved), -1 cancel.
long ask_about_changes(t_jwind *x)
{
    const std::string name = document_name(x);
    if (x->wind) x->wind->bringToFrontAndActivate();
    char question[2048] = "";
    sprintf_tr(question, "Save changes to %s before closing?", name.c_str());
    if (owner_implements(x, "okclose")) {
        short answer = 0;
        object_method(x->assoc, S("okclose"), question, &answer);
        if (answer == 4) return -1;
        if (answer == 3) return 1;  // close now, "dirty" untouched
        if (answer == 2) {
            set_owner_clean(x);
            return 1;
        }
    }
    // wind_advise answers 1 for "Save", 2 for "Don't Save", 3 for "Cancel".
    const short choice = wind_advise(&x->ob, "%s", question);
    if (choice == 3 || choice == 0) return -1;
    if (choice == 2) {
        set_owner_clean(x);
        return 0;
    }
    return jwind_impl::save(x) != 0 ? -1 : 0;
}

}  // namespace

long close(t_jwind *x)
{
    if (!x || !alive(&x->ob)) return -1;
    // A window that others hold is only hidden.
    object *override = alive(x->assoc) && zgetfn(x->assoc, S("refcountoverride"))
                           ? static_cast<object *>(object_method(x->assoc, S("refcountoverride")))
                           : nullptr;
    if (!override && x->refcount != 0) {
        if (owner_implements(x, "hidewindow"))
            object_method(x->assoc, S("hidewindow"));
        else if (x->wind)
            x->wind->makeInvisible();
        return 0;
    }
    if (owner_implements(x, "forbidclose") && object_method(x->assoc, S("forbidclose"))) return -1;
    bool skip_inner = false;
    if (owner_char(x, "dirty")) {
        const long answer = ask_about_changes(x);
        if (answer < 0) return -1;
        skip_inner = answer > 0;
    }
    if (!skip_inner && alive(x->assoc)) {
        object *patcher = patcherview_get_patcher(x->assoc);
        for (long i = jwind_getcount() - 1; i >= 0 && patcher; --i) {
            t_jwind *w = at(i);
            if (!w || w == x || !owner_char(w, "dirty")) continue;
            if (inside_document(w, patcher) && close(w) == -1) return -1;
            if (!alive(&x->ob) || !alive(x->assoc)) return 0;
        }
    }
    if (alive(x->assoc)) {
        // Asked while the owner still tells whether this is the console's window.
        ruv_application_windowgone(x->assoc);
        object_method(x->assoc, S("close"));
    }
    return 0;
}

long save(t_jwind *x)
{
    if (!alive(x->assoc)) return -1;
    if (owner_implements(x, "rawsave")) {
        long handled = 0;
        const long result = (long)(intptr_t)object_method(x->assoc, S("rawsave"), &handled);
        if (handled) return result;
    }
    symbol *path = owner_sym(x, "filepath");
    long usesSaveFilePath = 0;
    if (!nonempty(path)) {
        path = owner_sym(x, "savefilepath");
        usesSaveFilePath = 1;
    }
    if (!nonempty(path)) return saveas(x);
    short folder = 0;
    char name[MAX_FILENAME_CHARS] = "";
    // Projects are not part of this program: a path that does not resolve goes to
    // the save dialogue.
    if (path_frompathname(path->name, &folder, name) != 0) return saveas(x);
    if (short examples = path_examplesfolder(); examples && path_inpath(folder, examples)) {
        object_warn(&x->ob, "Please save Examples to a new location");
        return saveas(x);
    }
    if (*name) {
        const long err = (long)(intptr_t)object_method(x->assoc, S("saveto"), name, (void *)(intptr_t)folder,
                                                       (void *)(intptr_t)usesSaveFilePath);
        if (err == 0) return 0;
    }
    return saveas(x);
}

long saveas(t_jwind *x)
{
    if (!alive(x->assoc)) return -1;
    long deftype = 0, typelist[32] = {0};
    short typecount = 0;
    char defext[64] = "";
    // Owners answer through out arguments: the default type, and a new list of types
    // with its count (freed here).
    if (owner_implements(x, "getdeftype")) object_method(x->assoc, S("getdeftype"), &deftype);
    if (owner_implements(x, "gettypelist")) {
        long count = 0, *types = nullptr;
        object_method(x->assoc, S("gettypelist"), &count, &types);
        if (types) {
            if (count > 0 && count <= 32) {
                std::copy(types, types + count, typelist);
                typecount = (short)count;
            }
            sysmem_freeptr(types);
        }
    }
    if (owner_implements(x, "getdefext")) object_method(x->assoc, S("getdefext"), defext);
    defext[sizeof defext - 1] = 0;
    const long device = (long)RUV_FOURCC('v', 'r', 'v', 'd');
    dialog_setkey(deftype == device ? device : (long)RUV_FOURCC('r', 's', 'a', 'v'));

    char name[MAX_FILENAME_CHARS] = "";
    short folder = 0;
    symbol *path = owner_sym(x, "filepath");
    bool named = false;
    if (nonempty(path) && path_frompathname(path->name, &folder, name) == 0) {
        if (short examples = path_examplesfolder(); examples && path_inpath(folder, examples))
            folder = path_userruvfolder();
        saveasdialog_pathset(folder, 1);
        named = *name != 0;
    }
    if (!named) {
        symbol *own = owner_sym(x, "filename");
        if (!nonempty(own)) own = owner_sym(x, "name");
        if (!nonempty(own)) {
            std::snprintf(name, sizeof name, "Untitled%s", defext);
        } else {
            std::snprintf(name, sizeof name, "%s", own->name);
            char suffix[MAX_FILENAME_CHARS] = "";
            if (typecount > 0) fileformat_typesuffix(name, suffix, typelist, typecount);
            if (!suffix[0]) std::strncat(name, defext, sizeof name - std::strlen(name) - 1);
        }
    }
    long type = deftype;
    if (saveasdialog_extended(name, &folder, &type, typelist, typecount) != 0) return -1;
    recent_add(name, folder, type, 0);
    const long result = (long)(intptr_t)object_method(x->assoc, S("saveto"), name, (void *)(intptr_t)folder);
    recent_save();
    return result;
}

long closeall()
{
    for (int pass = 0; pass < 2; ++pass) {
        for (long i = jwind_getcount() - 1; i >= 0; --i) {
            t_jwind *w = at(i);
            if (!w || !w->wind) continue;
            if (pass == 0 && !w->wind->hasClose) continue;
            if (close(w) != 0) return -1;
        }
    }
    return 0;
}

}  // namespace jwind_impl
