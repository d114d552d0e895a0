// The browser communicator's stand-in: package requests of the package manager's page
// become calls of the package services (installs and relaunches on the main thread),
// and the main-thread requests to open files, help and reference pages become
// messages to the application object; outcomes go back through the backend's methods.
#include "platform/browsercommunicator/browsercommunicator.h"

#include <cstdint>
#include <string>

#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/packages.h"
#include "ruv/path.h"
#include "ruv/string.h"
#include "ruv/symbol.h"

namespace {

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

symbol *S(const char *name)
{
    return gensym(name);
}

struct t_browsercommunicator {
    object ob;
};

ruvclass *s_class = nullptr;
object *s_instance = nullptr;

void *as_result(long value)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(value));
}

object *app()
{
    return static_cast<object *>(S("ruv")->thing);
}

// The backend's instance a page request came through ("file", "pman", else "docs").
object *backend(const char *browsertype)
{
    const std::string type = browsertype ? browsertype : "";
    const char *binding = type == "file"   ? "##pelloran_file##"
                          : type == "pman" ? "##pelloran_pman##"
                                           : "##pelloran_docs##";
    return static_cast<object *>(S(binding)->thing);
}

const char *text(dictionary *d, const char *key)
{
    const char *t = nullptr;
    return d && dictionary_getstring(d, S(key), &t) == 0 ? t : nullptr;
}

// A text element of a parsed JSON array: a string object (or a symbol); null otherwise.
const char *element_text(const atom *a)
{
    if (atom_gettype(a) == atomtype_sym) return atom_getsym(a)->name;
    auto *o = atom_gettype(a) == atomtype_obj ? static_cast<object *>(atom_getobj(a)) : nullptr;
    return o && object_classname(o) == S("string") ? string_getptr(reinterpret_cast<string *>(o)) : nullptr;
}

// ---- package operations, on the server threads -----------------------------------------

// The installed packages, under the one category this system has.
void *getpackageinfo(t_browsercommunicator *)
{
    dictionary *all = dictionary_new();
    dictionary *local = packages_cloneinfo(0);
    dictionary_appenddictionary(all, S("local"),
                                reinterpret_cast<object *>(local ? local : dictionary_new()));
    return all;
}

void *getpackageinfo_ind(t_browsercommunicator *, symbol *name)
{
    dictionary *table = packages_cloneinfo(0);
    object *info = nullptr;
    dictionary *copy = nullptr;
    if (table && name && dictionary_getdictionary(table, name, &info) == 0 && info)
        copy = dictionary_clone(reinterpret_cast<dictionary *>(info));
    if (table) object_free(table);
    return copy;
}

// Only 1 and 0 are asked for: a missing choice must not make the services forget it.
void *enablepackage(t_browsercommunicator *, symbol *name, void *state)
{
    const long enable = static_cast<long>(reinterpret_cast<intptr_t>(state));
    if (!name || (enable != 0 && enable != 1)) return as_result(-1);
    packages_enablepackage_internal(name, enable, 1);
    return as_result(0);
}

void *removepackage(t_browsercommunicator *, symbol *name)
{
    return as_result(name ? packages_removepackage(name) : -1);
}

void *ismodified(t_browsercommunicator *, symbol *name)
{
    return as_result(name ? packages_ismodified(name) : 0);
}

void *setdomain(t_browsercommunicator *, dictionary *d)
{
    const char *name = text(d, "name");
    atom_long domain = 0;
    if (!name || dictionary_getlong(d, S("domain"), &domain) != 0) return as_result(-1);
    return as_result(packages_setactivedomain(S(name), static_cast<long>(domain)));
}

// The archives of {"files": [...]} installed on the main thread, the outcome pushed to
// the package manager's page as {"id", "status"}.
void install_now(t_browsercommunicator *, symbol *, long argc, atom *argv)
{
    auto *d = argc > 0 ? static_cast<dictionary *>(atom_getobj(argv)) : nullptr;
    if (!d) return;
    long status = 0, count = 0;
    atom *files = nullptr;
    if (dictionary_getatoms(d, S("files"), &count, &files) == 0) {
        for (long i = 0; i < count && status == 0; ++i) {
            const char *file = element_text(files + i);
            char name[MAX_FILENAME_CHARS];
            short folder = 0;
            status = file && path_frompathname(file, &folder, name) == 0 ? packages_unpack(name, folder, 1, 1)
                                                                         : -1;
        }
    }
    dictionary *outcome = dictionary_new();
    dictionary_appendstring(outcome, S("id"), text(d, "id") ? text(d, "id") : "");
    dictionary_appendlong(outcome, S("status"), status);
    if (object *pman = backend("pman")) object_method(pman, S("package_install_from_ruv"), outcome);
    object_free(outcome);
    object_free(d);
}

// Archives on this computer only: there is no network to fetch an address from.
void *installpackage(t_browsercommunicator *x, dictionary *d)
{
    if (!d || !dictionary_entryisatomarray(d, S("files"))) return as_result(-1);
    atom a;
    atom_setobj(&a, dictionary_clone(d));
    if (!defer_low(x, M(install_now), nullptr, 1, &a)) {
        object_free(atom_getobj(&a));
        return as_result(-1);
    }
    return as_result(0);
}

void relaunch_now(t_browsercommunicator *, symbol *, long, atom *)
{
    if (object *a = app()) typedmess(a, S("relaunchruv"), 0, nullptr);
}

void *relaunchruv(t_browsercommunicator *x)
{
    return as_result(app() && defer_low(x, M(relaunch_now), nullptr, 0, nullptr) ? 0 : -1);
}

// ---- page requests, on the main thread ---------------------------------------------------

void to_app(const char *selector, long argc, atom *argv)
{
    if (object *a = app()) typedmess(a, S(selector), argc, argv);
}

void openhelp(t_browsercommunicator *, symbol *, long argc, atom *argv)
{
    to_app("openhelp", argc, argv);
}
void showdoc(t_browsercommunicator *, symbol *, long argc, atom *argv)
{
    to_app("showdoc", argc, argv);
}

// Each file opened by the application; the page hears which, under its request id.
void openfiles(t_browsercommunicator *, symbol *, long argc, atom *argv)
{
    auto *d = argc > 0 && atom_gettype(argv) == atomtype_obj ? static_cast<dictionary *>(atom_getobj(argv))
                                                             : nullptr;
    long count = 0;
    atom *files = nullptr;
    if (!d || dictionary_getatoms(d, S("filelist"), &count, &files) != 0) return;
    atomarray *opened = atomarray_new(0, nullptr);
    for (long i = 0; i < count; ++i) {
        const char *file = element_text(files + i);
        if (!file) continue;
        atom name;
        atom_setsym(&name, S(file));
        to_app("openfile", 1, &name);
        atomarray_appendatom(opened, &name);
    }
    dictionary *outcome = dictionary_new();
    dictionary_appendstring(outcome, S("id"), text(d, "id") ? text(d, "id") : "");
    dictionary_appendatomarray(outcome, S("filelist"), reinterpret_cast<object *>(opened));
    if (object *b = backend(text(d, "browsertype"))) object_method(b, S("opened_files"), outcome);
    object_free(outcome);
}

}  // namespace

void browsercommunicator_init(void)
{
    if (!s_class) {
        ruvclass *c =
            class_new("browsercommunicator", nullptr, nullptr, sizeof(t_browsercommunicator), nullptr, 0);
        const struct {
            const char *name;
            method m;
        } calls[] = {
            {"getpackageinfo", M(getpackageinfo)}, {"getpackageinfo_ind", M(getpackageinfo_ind)},
            {"enablepackage", M(enablepackage)},   {"removepackage", M(removepackage)},
            {"package_ismodified", M(ismodified)}, {"package_setdomain", M(setdomain)},
            {"installpackage", M(installpackage)}, {"relaunchruv", M(relaunchruv)},
        };
        for (const auto &m : calls) class_addmethod(c, m.m, m.name, atomtype_cant, 0);
        class_addmethod(c, M(openhelp), "openhelp", atomtype_gimme, 0);
        class_addmethod(c, M(showdoc), "showdoc", atomtype_gimme, 0);
        class_addmethod(c, M(openfiles), "openfiles", atomtype_gimme, 0);
        if (class_register(S("nobox"), c) != 0) {
            class_free(c);
            return;
        }
        s_class = c;
    }
    if (S("unibrowser_communicator")->thing) return;
    s_instance = static_cast<object *>(object_alloc(s_class));
    S("unibrowser_communicator")->thing = s_instance;
}

void browsercommunicator_free(void)
{
    if (!s_instance) return;
    if (S("unibrowser_communicator")->thing == s_instance) S("unibrowser_communicator")->thing = nullptr;
    object_free(s_instance);
    s_instance = nullptr;
}
