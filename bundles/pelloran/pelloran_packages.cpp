// The package manager's side of the browser backend: the methods through which the
// application's package services and the browser communicator push to the package
// manager's page, and the internal class kept for the page's lifetime.
#include "bundles/pelloran/pelloran.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace pelloran {

namespace {

object *s_manager = nullptr;

void package_changed(t_pelloran *)
{
    dictionary *d = dictionary_new();
    packagemanager_get_package_dict(d);
    push_symbolic(S("##pelloran_pman##"), "package_changed", d);
    object_free(d);
}

void selfupdate_from_ruv(t_pelloran *, dictionary *d)
{
    push_symbolic(S("##pelloran_pman##"), "packagemanager_selfupdate", d);
}

void install_from_ruv(t_pelloran *, dictionary *d)
{
    push_symbolic(S("##pelloran_pman##"), "package_install", d);
}

}  // namespace

void packagemanager_get_package_dict(dictionary *reply)
{
    object *c = communicator();
    auto *info = c ? static_cast<dictionary *>(object_method(c, S("getpackageinfo"))) : nullptr;
    if (!info) return;
    long count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(info, &count, &keys) == 0) {
        for (long i = 0; i < count; ++i) {
            object *category = nullptr;
            if (!keys[i] || !*keys[i]->name || !dictionary_entryisdictionary(info, keys[i]) ||
                dictionary_getdictionary(info, keys[i], &category) != 0 || !category)
                continue;
            auto *cat = reinterpret_cast<dictionary *>(category);
            atomarray *packages = atomarray_new(0, nullptr);
            atomarray_flags(packages, ATOMARRAY_FLAG_FREECHILDREN);
            long n = 0;
            symbol **names = nullptr;
            if (dictionary_getkeys_ordered(cat, &n, &names) == 0) {
                for (long k = 0; k < n; ++k) {
                    object *package = nullptr;
                    if (!dictionary_entryisdictionary(cat, names[k]) ||
                        dictionary_getdictionary(cat, names[k], &package) != 0 || !package)
                        continue;
                    atom a;
                    atom_setobj(&a, dictionary_clone(reinterpret_cast<dictionary *>(package)));
                    atomarray_appendatom(packages, &a);
                }
                dictionary_freekeys(cat, n, names);
            }
            dictionary_appendatomarray(reply, keys[i], reinterpret_cast<object *>(packages));
        }
        dictionary_freekeys(info, count, keys);
    }
    object_free(info);
}

void packagemanager_init(ruvclass *c)
{
    class_addmethod(c, M(package_changed), "package_changed", 0);
    class_addmethod(c, M(selfupdate_from_ruv), "packagemanager_selfupdate_from_ruv", atomtype_cant, 0);
    class_addmethod(c, M(install_from_ruv), "package_install_from_ruv", atomtype_cant, 0);
    if (s_manager) return;
    ruvclass *m = class_new("_packagemanager", nullptr, nullptr, sizeof(object), nullptr, 0);
    if (class_register(S("nobox"), m) != 0) {
        class_free(m);
        return;
    }
    s_manager = static_cast<object *>(object_new(S("nobox"), S("_packagemanager")));
}

}  // namespace pelloran
