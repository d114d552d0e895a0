// The application object's document and window commands: opening documents through
// the open dialog and by name (a name bound to the document, or kept in the table of
// documents opened in front), closing them by name, the recent lists by name, the
// export's arguments, and the window commands over the window class.
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/jucewind.h"
#include "app/shell/appobject_internal.h"
#include "app/shell/platform.h"
#include "editor/console/console.h"
#include "editor/texteditor/jed.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dialogs.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/jpatcher_api.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcherview.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/recentfiles.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/systhread.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

constexpr long type_code(char a, char b, char c, char d)
{
    return (long)(((unsigned long)(unsigned char)a << 24) | ((unsigned long)(unsigned char)b << 16) |
                  ((unsigned long)(unsigned char)c << 8) | (unsigned long)(unsigned char)d);
}

template <typename F>
method as_method(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

bool is_patcher(void *o)
{
    return o && !object_isnogood((object *)o) && object_classname(o) == S("jpatcher");
}

// Documents bound to a name by "openfile" (the name's thing) and those opened in
// front by "openfilefront" (kept here by name). The application object hears each
// one's "free", so that neither a name nor the table keeps a freed document.
std::unordered_map<symbol *, object *> &bound_documents()
{
    static std::unordered_map<symbol *, object *> table;
    return table;
}
std::unordered_map<symbol *, object *> *g_openfronts = nullptr;

void listen_to(AppObject *x, object *doc)
{
    if (object_attach_byptr(x, doc) != RUV_ERR_NONE) {
        // A document without a registered name gets one, so that it can be listened to.
        object_register(S("nobox"), symbol_unique(), doc);
        object_attach_byptr(x, doc);
    }
}

// Runs with no current event context, so that a document opens at top level and not
// relative to a patcher that sent the message.
template <typename F>
void at_top_level(F fn)
{
    eventcontext *saved = eventcontext_set(nullptr);
    fn();
    eventcontext_set(saved);
}

struct OpenRequest {
    symbol *name;
    symbol *file;
    long path;
};

void openfile_now(AppObject *x, symbol *name, symbol *file, long path)
{
    if (name->thing) {
        object_error((object *)x, "openfile: %s: symbol in use", name->name);
        return;
    }
    if (std::strlen(file->name) >= MAX_PATH_CHARS) {
        object_error((object *)x, "openfile: %s: file not found", file->name);
        return;
    }
    char filename[MAX_PATH_CHARS];
    std::strcpy(filename, file->name);
    short folder = (short)path;
    long type = 0;
    if (folder == 0) {
        const long types[] = {type_code('r', 'u', 'v', 'b'), type_code('T', 'E', 'X', 'T'),
                              type_code('J', 'S', 'O', 'N'), type_code('r', 'P', 'r', 'j'),
                              type_code('r', 'Z', 'i', 'p')};
        if (locatefile_extended(filename, &folder, &type, types, 5) != 0) {
            object_error((object *)x, "openfile: %s: file not found", file->name);
            return;
        }
        if (type == type_code('r', 'L', 's', 'n') || type == type_code('r', 'P', 'a', 'k') ||
            type == type_code('r', 'P', 'r', 'j') || type == type_code('r', 'Z', 'i', 'p')) {
            dropload(filename, folder);
            return;
        }
    }
    object *doc = (object *)fileload(filename, folder);
    if (!doc || object_isnogood(doc)) return;
    object_method(doc, S("front"));
    name->thing = doc;
    bound_documents()[name] = doc;
    listen_to(x, doc);
}

void openfile_deferred(AppObject *x, symbol *, long argc, atom *argv)
{
    if (argc < 3) return;
    openfile_now(x, atom_getsym(argv), atom_getsym(argv + 1), (long)atom_getlong(argv + 2));
}

// Forgets a freed document wherever it is kept.
void forget(AppObject *x, object *doc)
{
    for (auto it = bound_documents().begin(); it != bound_documents().end();) {
        if (it->second == doc) {
            if (it->first->thing == doc) it->first->thing = nullptr;
            it = bound_documents().erase(it);
        } else {
            ++it;
        }
    }
    if (g_openfronts) {
        symbol *name = nullptr;
        if (object_attr_getsym(doc, S("openfrontname")) &&
            (name = object_attr_getsym(doc, S("openfrontname")))) {
            auto found = g_openfronts->find(name);
            if (found != g_openfronts->end() && found->second == doc) g_openfronts->erase(found);
        }
    }
    object_detach_byptr(x, doc);
}

method window_function(const char *name)
{
    ruvclass *c = class_findbyname(S("nobox"), S("jwind"));
    return c ? class_method(c, S(name)) : nullptr;
}

long refresh_one(object *, void *, object *window)
{
    if (window && !object_isnogood(window) && zgetfn(window, S("refresh")))
        object_method(window, S("refresh"));
    return 0;
}

void refresh_deferred(AppObject *, symbol *, long, atom *)
{
    method iterate = window_function("iterate");
    if (!iterate) return;
    using IterateFn = long (*)(object *, void *, object *);
    reinterpret_cast<void (*)(void *, IterateFn, void *)>(iterate)(nullptr, refresh_one, nullptr);
}

}  // namespace

namespace appobject {

// ---- opening documents -------------------------------------------------------------

void open(AppObject *, symbol *, long, atom *)
{
    at_top_level([] {
        char name[MAX_FILENAME_CHARS] = "";
        short path = 0;
        long type = 0;
        if (open_dialog(name, &path, &type, nullptr, 0) == 0) dropload(name, path);
    });
}

void openastext(AppObject *, symbol *, long, atom *)
{
    at_top_level([] { jed_open(); });
}

// A text window of nobody's, named like an untitled document.
void newtext(AppObject *, symbol *, long, atom *)
{
    if (t_jed *x = jed_new(nullptr, 0)) object_attr_setsym(x, S("title"), jwind_nextuntitled());
}

void openfile(AppObject *x, symbol *name, symbol *file, long path)
{
    if (systhread_ismainthread()) {
        openfile_now(x, name, file, path);
        return;
    }
    atom args[3];
    atom_setsym(args, name);
    atom_setsym(args + 1, file);
    atom_setlong(args + 2, path);
    defer(x, as_method(openfile_deferred), nullptr, 3, args);
}

void openfilefront(AppObject *x, symbol *name, symbol *file, long path)
{
    if (g_openfronts) {
        auto found = g_openfronts->find(name);
        if (found != g_openfronts->end()) {
            object_method(found->second, S("vis"));
            return;
        }
    }
    if (!g_openfronts) g_openfronts = new std::unordered_map<symbol *, object *>();
    if (name->thing) {
        object_error((object *)x, "openfile: %s: symbol in use", name->name);
        return;
    }
    openfile_now(x, name, file, path);
    object *doc = (object *)name->thing;
    if (!doc) return;
    (*g_openfronts)[name] = doc;
    bound_documents().erase(name);
    // The name may be used again: the document is found through the table.
    name->thing = nullptr;
    if (object *a = attribute_new("openfrontname", S("symbol"), ATTR_FLAG_USER_NOSET, nullptr, nullptr))
        if (object_addattr(doc, a) != RUV_ERR_NONE) object_free(a);
    object_attr_setsym(doc, S("openfrontname"), name);
}

void closefile(AppObject *x, symbol *name)
{
    object *doc = (object *)name->thing;
    if (!is_patcher(doc)) {
        object_error((object *)x, "closefile: no patcher associated with %s", name->name);
        return;
    }
    // Closing by name never asks to save.
    object_attr_setchar(doc, S("dirty"), 0);
    name->thing = nullptr;
    bound_documents().erase(name);
    object_free(doc);
}

void notify(AppObject *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == S("free")) {
        if (sender) forget(x, (object *)sender);
        return;
    }
    if (msg == S("scanstatus") || msg == S("scanstatus_complete")) {
        atom_long progress = -1;
        const bool found =
            data && dictionary_getlong((dictionary *)data, S("progress"), &progress) == RUV_ERR_NONE;
        object_attr_setsym(x, S("vstscan"), found && progress >= 0 ? S("inscan") : S(""));
    }
}

object *openfront_document(symbol *name)
{
    if (!g_openfronts) return nullptr;
    auto found = g_openfronts->find(name);
    return found == g_openfronts->end() ? nullptr : found->second;
}

// ---- highlighting boxes by name ------------------------------------------------------

// "tinge" and "showtinge" <document> <box names...>: the named boxes of a document
// opened in front are highlighted, "showtinge" opening its view first.
void tinge(AppObject *, symbol *s, long argc, atom *argv)
{
    if (argc < 2 || !argv || atom_gettype(argv) != atomtype_sym) return;
    object *doc = openfront_document(atom_getsym(argv));
    if (!doc || object_isnogood(doc)) return;
    // A view highlights at most this many boxes; the rest of the names are not looked up.
    constexpr long kMaxBoxes = 256;
    std::vector<object *> boxes;
    for (long i = 1; i < argc && (long)boxes.size() < kMaxBoxes; ++i) {
        if (atom_gettype(argv + i) != atomtype_sym) continue;
        if (auto *box = static_cast<object *>(object_method(doc, S("getnamedbox"), atom_getsym(argv + i))))
            boxes.push_back(box);
    }
    if (boxes.empty()) return;
    if (s == S("showtinge"))
        object_show((long)boxes.size(), boxes.data(), nullptr);
    else
        object_show_ifvisible((long)boxes.size(), boxes.data(), nullptr);
}

// ---- the export's arguments ---------------------------------------------------------

void exportimage(AppObject *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || !argv) {
        object_error((object *)x, "exportimage: missing arguments\n");
        return;
    }
    symbol *name = atom_getsym(argv);
    object *doc = (object *)name->thing;
    if (!is_patcher(doc)) {
        object_error((object *)x, "exportimage: no patcher associated with %s", name->name);
        return;
    }
    object *view = jpatcher_get_firstview(doc);
    if (!view) {
        object_error((object *)x, "exportimage: no patcherview for patcher");
        return;
    }
    symbol *file = S("");
    long dpi = 0;
    rect area{0, 0, 0, 0};
    long next = 1;
    if (argc > next && atom_gettype(argv + next) == atomtype_sym) file = atom_getsym(argv + next++);
    if (argc > next && atom_gettype(argv + next) == atomtype_long) dpi = (long)atom_getlong(argv + next++);
    if (argc - next >= 4)
        area = rect{atom_getfloat(argv + next), atom_getfloat(argv + next + 1),
                    atom_getfloat(argv + next + 2), atom_getfloat(argv + next + 3)};
    patcherview_doexportimage(view, file, dpi, area);
}

// ---- recent files by name ----------------------------------------------------------

void recentbyname(AppObject *, symbol *, long argc, atom *argv)
{
    if (argc < 1 || atom_gettype(argv) != atomtype_sym) return;
    at_top_level([&] { recent_fromname(atom_getsym(argv)->name); });
}

void recentprojectbyname(AppObject *x, symbol *s, long argc, atom *argv)
{
    recentbyname(x, s, argc, argv);
}

namespace {
void send_list(symbol *receiver, atomarray *list)
{
    if (!list) return;
    long ac = 0;
    atom *av = nullptr;
    atomarray_getatoms(list, &ac, &av);
    for (long i = 0; i < ac; ++i) {
        object *to = (object *)receiver->thing;
        if (!to || object_isnogood(to)) break;
        if (atom_gettype(av + i) == atomtype_sym) typedmess(to, atom_getsym(av + i), 0, nullptr);
    }
    object_free((object *)list);
}
}  // namespace

void sendrecentlist(AppObject *, symbol *receiver)
{
    if (receiver && receiver->thing) send_list(receiver, recent_getlist());
}

void sendrecentprojectlist(AppObject *, symbol *receiver)
{
    if (receiver && receiver->thing) send_list(receiver, recent_project_getlist());
}

// ---- window commands -------------------------------------------------------------

void closeall(AppObject *, symbol *, long argc, atom *argv)
{
    if (method closeall = window_function("closeall")) reinterpret_cast<long (*)(void *)>(closeall)(nullptr);
    windowmenu_report(argc, argv);
}

void minimizeall(AppObject *, symbol *, long argc, atom *argv)
{
    cocoa_utils_miniaturizeall();
    windowmenu_report(argc, argv);
}

void refresh(AppObject *x)
{
    defer_low(x, as_method(refresh_deferred), nullptr, 0, nullptr);
}

void relaunchruv(AppObject *x)
{
    if (cocoa_utils_relaunchruv() != 0)
        object_error((object *)x, "relaunchruv: the program could not be restarted");
}

}  // namespace appobject
