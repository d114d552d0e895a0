// The image category owner: image files of the index in the photo grid, a tab per
// collection holding images, and the option to leave built-in content out.
#include "browser/categories/mediaowner_categories.h"
#include "browser/categories/mediaowner_common.h"
#include "ruv/categoryowner.h"
#include "ruv/class.h"
#include "ruv/jgraphics.h"
#include "ruv/object.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"

namespace {

using namespace ruv_owners;

// Lists the index's image files for the photo grid by giving the shared collection owner its
// image-only SQL, labels and row filter. image_categoryowner_initclass must run first: it makes
// the class and registers image_new, whose objects answer the shared messages through the methods
// collectionowner_addmethods adds. Rows of the query then come to image_filter, which checks the
// collection and the file support that the SQL leaves open.
ruvclass *g_class = nullptr;
// Shared by the image owners: a new one starts from this value, and the include option writes the
// user's choice back.
char g_factorycontent = 1;

void image_filter(CollectionOwnerObject *x, long, long fieldcount, char **fields, dictionary *extra,
                  char **displayname, char *skip, dictionary **metadata, symbol **kind)
{
    if (fieldcount < 2 || !fields[0]) {
        *skip = 1;
        return;
    }
    symbol *category = extra_category(extra);
    // Without a category, as on the All tab, the collection test is skipped and only the file type
    // decides.
    if ((category && !categoryowner_isfileincollection(gensym(fields[0]), category)) ||
        !jgraphics_image_file_supported(fields[0], nullptr)) {
        *skip = 1;
        return;
    }
    collectionowner_keep(x, fields, displayname, metadata);
    *kind = gensym("imagefile");
}

object *image_new(symbol *, symbol *)
{
    auto *co = new CollectionOwner;
    co->include_global = &g_factorycontent;
    co->resultsclass_key = "image_categoryowner_resultsclass";
    co->base_format =
        "SELECT DISTINCT _filename FROM _things WHERE (_filename IS NOT NULL AND (_status IS '') AND "
        "_kind IN ('imagefile', 'vectorimagefile') AND _kind NOT IN ('folder', 'application') %s)";
    // fill() puts the search condition in the first %s and the built-in-content condition in the
    // second.
    co->query_format =
        "SELECT DISTINCT _filename, _path FROM _things WHERE (_filename IS NOT NULL AND (_status IS '') AND "
        "_kind NOT IN ('folder', 'application')) AND (_kind IN ('imagefile', 'vectorimagefile')) %s %s "
        "ORDER BY _filename";
    co->view_first = "View by Image";
    CollectionOwnerObject *x = collectionowner_new(
        g_class, co, {20, 60, "Images", "image files", "kind:image factory:true", "", "imagefile", 0},
        "photogrid");
    // A failed collectionowner_new leaves co with its caller.
    if (!x) delete co;
    return x ? &x->base.ob : nullptr;
}

}  // namespace

void image_categoryowner_initclass()
{
    if (g_class) return;
    g_class = ruv_owner::owner_class("image_categoryowner", sizeof(CollectionOwnerObject), true);
    collectionowner_addmethods(g_class);
    ruv_owner::owner_methods(
        g_class, {{as_method(image_filter), "filter"}, {as_method(collectionowner_notify), "notify"}});
    register_owner("browser_images", as_method(image_new), "imagesbrowser_factorycontent",
                   "Images Browser Built-in Content", &g_factorycontent);
}
