// Item menu choices that move an item between its global copy and the project's, or
// save a patcher item's document again in the current form, and the drags the tree
// drops on its categories: reordering within the tree, or items from elsewhere.
#include "projects/project_itemactions.h"

#include <strings.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "objects/ui/projectview.h"
#include "projects/project_internal.h"
#include "projects/project_messages.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/eventcontext.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/sysmem.h"

using project_detail::S;

namespace {

bool live(object *o)
{
    return o && !object_isnogood(o);
}

// Every change of where an item's copy lives ends alike: the clients hear of it, each
// watcher follows its file to where it is found now, and the tree shows it.
void relocated(project *x, dataspec *spec)
{
    project_pathrecord record;
    project_dataspec_topath(x, spec, &record);
    object_notify(x, S("modified"), &record);
    project_updatepathids(x);
    project_touch(x);
    project_refreshview(x);
}

// The item's name looked up with that wish for the project's copy: the name found,
// its folder, and whether it is the project's copy (1) or the global one (0).
bool lookup(project *x, dataspec *spec, long wish, char *name, short *folder, long *local)
{
    std::snprintf(name, MAX_PATH_CHARS, "%s", spec->name->name);
    long type = 0;
    *local = wish;
    return project_locatefile_flags(x, name, folder, &type, nullptr, 0, local, 0) == 0;
}

std::string full_of(short folder, const std::string &name)
{
    char full[MAX_PATH_CHARS];
    return path_topathname(folder, name.c_str(), full) == 0 ? std::string(full) : std::string();
}

// ---- drags ------------------------------------------------------------------------------

// A drag out of this project's own tree (another project's tree is elsewhere).
bool from_own_view(project *x, jdrag *drag)
{
    object *source = jdrag_getobject(drag, 0);
    return live(source) && object_classname(source) == S("projectview") &&
           projectview_model(source) == &x->ob;
}

bool offers_any(hashtab *kinds, jdrag *drag)
{
    long count = 0;
    symbol **keys = nullptr;
    if (hashtab_getkeys(kinds, &count, &keys) != RUV_ERR_NONE || !keys) return false;
    bool offered = false;
    for (long i = 0; i < count && !offered; ++i) offered = jdrag_matchdragrole(drag, keys[i], 1) != 0;
    sysmem_freeptr(keys);
    return offered;
}

bool category_takes(project_catref *cat, jdrag *drag)
{
    if (cat->inclusions) return offers_any(cat->inclusions, drag);
    if (cat->exclusions) return !offers_any(cat->exclusions, drag);
    return true;
}

project_catref *first_taking(jdrag *drag)
{
    for (long i = 0; project_catref *cat = project_catref_getindex(i); ++i)
        if (category_takes(cat, drag)) return cat;
    return nullptr;
}

std::vector<symbol *> keys_of(dictionary *d)
{
    std::vector<symbol *> out;
    long count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &count, &keys) != RUV_ERR_NONE) return out;
    out.assign(keys, keys + count);
    dictionary_freekeys(d, count, keys);
    return out;
}

}  // namespace

void project_item_togglelocal(project *x, project_catref *cat, dataspec *spec)
{
    if (!x || !spec) return;
    if (!spec->local) {
        // Asked before the switch: the item's own folder would answer for the wish.
        char name[MAX_PATH_CHARS];
        short folder = 0;
        long local = 1;
        if (lookup(x, spec, 1, name, &folder, &local) && local == 0) {
            project_copylocalfile(x, cat, name, folder, nullptr);
            spec->path = 0;
        }
    }
    spec->local = !spec->local;
    relocated(x, spec);
}

void project_item_copytoproject(project *x, project_catref *cat, dataspec *spec)
{
    if (!x || !spec) return;
    char name[MAX_PATH_CHARS];
    short folder = 0;
    long local = spec->local;
    if (lookup(x, spec, spec->local, name, &folder, &local)) {
        project_copylocalfile(x, cat, name, folder, nullptr);
        spec->local = 1;
        spec->path = 0;
    }
    relocated(x, spec);
}

void project_item_updatedocument(project *x, project_catref *cat, dataspec *spec)
{
    if (!x || !spec || cat != project_catref_fromname(S("patchers")) || spec->path == PROJECT_DEVICE_PATH ||
        spec->embedded)
        return;
    const bool wasopen = live(spec->patcher);
    if (wasopen && !project_close_itempatcher(x, spec)) return;
    char found[MAX_PATH_CHARS];
    short folder = 0;
    if (project_locate_dataspec(x, spec, found, &folder, nullptr) != 0 || folder == PROJECT_DEVICE_PATH)
        return;
    if (spec->watcher) object_free(spec->watcher);
    spec->watcher = nullptr;

    const std::string name = found;
    const size_t dot = name.rfind('.');
    const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    const std::string suffix = dot == std::string::npos ? std::string() : name.substr(dot);
    const std::string backup = base + ".bak" + suffix;
    std::error_code ec;
    std::filesystem::copy_file(full_of(folder, name), full_of(folder, backup),
                               std::filesystem::copy_options::overwrite_existing, ec);
    const bool help =
        suffix.find(".help") != std::string::npos || suffix.find(".ruvhelp") != std::string::npos;
    std::string saved = spec->name->name;
    {
        EventContextScope scope(EVENTCONTEXT_CLASS_UNSPECIFIED, 0, nullptr, &x->ob);
        long type = 0;
        // A patcher item's document of an older suffix no type is registered for.
        if (path_getruvfiletype(name.c_str(), folder, &type) != 0 || !type) type = FILETYPE_JSON;
        auto *patcher =
            static_cast<object *>(lowload_type(name.c_str(), folder, type, 0, nullptr, LOWLOAD_INVISIBLE));
        if (live(patcher)) {
            const std::string renamed = base + (help ? ".ruvhelp" : ".ruvpat");
            if (jpatcher_saveto(reinterpret_cast<jpatcher *>(patcher), nullptr, renamed.c_str(), folder, 0) ==
                0)
                saved = renamed;
            object_free(patcher);
        }
    }
    if (saved != spec->name->name) {
        project_detach_dataspec(x, spec);
        project_dataspec_setname(spec, saved.c_str());
        project_add_dataspec_to(x, cat, spec);
    }
    project_itfn_updatepathids(x, spec);
    project_update_dependencies(x);
    project_touch(x);
    project_refreshview(x);
    if (wasopen) project_open_dataspec_vis(x, spec, 1);
}

long project_item_acceptsdrag(project *x, project_catref *cat, jdrag *drag)
{
    if (!x || !drag) return 0;
    if (x->sortmode != 0 && from_own_view(x, drag)) return 0;
    if (!cat) return first_taking(drag) ? 1 : 0;
    return category_takes(cat, drag) ? 1 : 0;
}

long project_item_dragdrop(project *x, project_catref *cat, symbol *before, jdrag *drag)
{
    if (!x || !drag) return 0;
    if (!cat) {
        cat = first_taking(drag);
        before = nullptr;
    }
    dictionary *d = cat ? project_category_dictionary(x, cat) : nullptr;
    if (!d) return 0;
    const std::string name = jdrag_getitemstring(drag, 0, 0, 0);
    if (name.empty()) return 0;
    const bool own = from_own_view(x, drag);
    dataspec *moved = nullptr;
    long taken = -1, insert = -1;
    const std::vector<symbol *> keys = keys_of(d);
    for (long i = 0; i < static_cast<long>(keys.size()); ++i) {
        if (insert < 0 && before && strcasecmp(keys[i]->name, before->name) == 0) insert = i;
        if (taken >= 0 || strcasecmp(keys[i]->name, name.c_str()) != 0) continue;
        object *o = nullptr;
        if (dictionary_getobject(d, keys[i], &o) != RUV_ERR_NONE || !o) continue;
        auto *spec = reinterpret_cast<dataspec *>(o);
        taken = i;
        project_detach_dataspec(x, spec);
        if (own)
            moved = spec;
        else
            project_free_dataspec(x, spec);
    }
    if (!moved) {
        object *source = jdrag_getobject(drag, 0);
        symbol *role = live(source) ? object_attr_getsym(source, S("dragrole")) : nullptr;
        const bool first = cat == project_catref_fromname(S("patchers")) && dictionary_getentrycount(d) == 0;
        moved = project_create_dataspec(x, name.c_str(), role && *role->name ? role->name : nullptr, 1, 0,
                                        first ? 1 : 0, 0);
        if (!moved) return 0;
        project_add_dataspec_to(x, cat, moved);
    } else {
        project_attach_dataspec(x, cat, moved);
    }
    // The item taken out stood before the insertion point: the places after it moved up.
    if (taken >= 0 && insert > taken) --insert;
    if (insert >= 0) project_reorderitem(x, d, moved->name, insert);
    project_touch(x);
    return 1;
}
